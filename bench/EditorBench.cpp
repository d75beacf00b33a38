// The work done for one typed character in files of 1,000, 10,000 and 100,000 lines:
// the dialect's editor (lexing the change, fold pass, parenthesis walk, status)
// against a plain QScintilla editor with its own Lua lexer receiving the same keystroke.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <Qsci/qscilexerlua.h>
#include <Qsci/qsciscintilla.h>

#include "editor/EditorControl.h"
#include "BenchApplication.h"

namespace {

QApplication& app() { return qmr::bench::application(); }

QString script(int lines) {
    QString text;
    for (int i = 0; text.count(QLatin1Char('\n')) < lines; ++i) {
        text += QStringLiteral("函数 处理%1(角色, 时间)\n").arg(i);
        text += QStringLiteral("    局部 速度 = 取速度(角色, %1) 或 10 -- 注释\n").arg(i);
        text += QStringLiteral("    如果 时间 > 0 则 角色.x = 角色.x + 速度 * (时间 / 2) 结束\n");
        text += QStringLiteral("    返回 \"完成\"\n");
        text += QStringLiteral("结束\n");
    }
    return text;
}

/// Types one character in the middle of the last function, as a person would, and
/// lets the editor do what a keystroke makes it do.
template <typename Editor, typename AfterKey>
void typeOne(benchmark::State& state, Editor* editor, AfterKey afterKey) {
    const int line = editor->lines() - 3;
    editor->setCursorPosition(line, 8);
    for (auto _ : state) {
        editor->SendScintilla(QsciScintilla::SCI_ADDTEXT, 1UL, "a");
        const long pos = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        const long lineEnd = editor->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION,
                                                   static_cast<unsigned long>(line));
        editor->SendScintilla(QsciScintilla::SCI_COLOURISE, pos - 1, lineEnd);
        afterKey();
        state.PauseTiming();
        editor->SendScintilla(QsciScintilla::SCI_DELETEBACK);
        editor->SendScintilla(QsciScintilla::SCI_COLOURISE, pos - 1, lineEnd);
        afterKey();
        state.ResumeTiming();
    }
}

void dialectEditor(benchmark::State& state) {
    app();
    QWidget host;
    host.resize(800, 600);
    auto* editor = new qmr::EditorControl(&host, false);
    editor->setText(script(static_cast<int>(state.range(0))));
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
    editor->UpdateFoldLevels();
    typeOne(state, editor, [editor] {
        editor->UpdateFoldLevels();
        editor->HighlightEnclosingParen();
        editor->UpdateCaretStatus();
    });
}
BENCHMARK(dialectEditor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void plainEditor(benchmark::State& state) {
    app();
    QsciScintilla editor;
    editor.resize(800, 600);
    auto* lexer = new QsciLexerLua(&editor);
    editor.setLexer(lexer);
    editor.setFolding(QsciScintilla::BoxedTreeFoldStyle);
    editor.setText(script(static_cast<int>(state.range(0))));
    editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
    typeOne(state, &editor, [] {});
}
BENCHMARK(plainEditor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
