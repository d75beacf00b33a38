// One typed character in a script of 100,000 lines: the dialect's editor with the
// outline kept current (and, second figure, with the variable registration and the
// completion offer of a keystroke as well) against the same editor receiving the
// same keystroke without outline and completion, interleaved in one run.
// Counters: the medians in microseconds and the ratios (goal for the outline: at most 1.2),
// and the medians of the outline's update and of the completion work alone (both the
// keystroke and the character taken back afterwards are updated).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchApplication.h"
#include "editor/EditorControl.h"
#include "library/CompletionLists.h"
#include "script/Completion.h"

namespace {

QString script(int lines) {
    QString text;
    for (int i = 0; i * 5 < lines; ++i) {
        text += QStringLiteral("函数 处理%1(角色, 时间)\r\n").arg(i);
        text += QStringLiteral("    局部 速度 = 取速度(角色, %1) 或 10 -- 注释\r\n").arg(i);
        text += QStringLiteral("    如果 时间 > 0 则 角色.x = 角色.x + 速度 * (时间 / 2) 结束\r\n");
        text += QStringLiteral("    返回 \"完成\"\r\n");
        text += QStringLiteral("结束\r\n");
    }
    return text;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

/// An editor with the script, the caret in the middle of the last function's first
/// statement, as a person types there.
qmr::EditorControl* makeEditor(QWidget* host, const QString& text) {
    auto* editor = new qmr::EditorControl(host, false);
    editor->setText(text);
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
    editor->UpdateFoldLevels();
    editor->setCursorPosition(editor->lines() - 5, 8);
    return editor;
}

/// Microseconds for one keystroke and what the editor does after it; the character is
/// taken back afterwards, outside the time.
template <typename After>
double keystroke(qmr::EditorControl* editor, After after) {
    using Clock = std::chrono::steady_clock;
    const long line = editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION,
                                            editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
    const auto start = Clock::now();
    editor->SendScintilla(QsciScintilla::SCI_ADDTEXT, 1UL, "a");
    const long pos = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const long lineEnd = editor->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, pos - 1, lineEnd);
    editor->UpdateFoldLevels();
    editor->HighlightEnclosingParen();
    editor->UpdateCaretStatus();
    after();
    const auto end = Clock::now();
    editor->SendScintilla(QsciScintilla::SCI_DELETEBACK);
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, pos - 1, lineEnd);
    editor->UpdateFoldLevels();
    after();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

void keystrokeWithOutline(benchmark::State& state) {
    qmr::bench::application();
    const QString text = script(100000);
    QWidget host;
    host.resize(800, 600);
    qmr::EditorControl* plain = makeEditor(&host, text);
    qmr::EditorControl* outlined = makeEditor(&host, text);
    qmr::EditorControl* assisted = makeEditor(&host, text);
    outlined->startOutline();
    assisted->startOutline();
    // The libraries a game usually loads give a global list of some hundred commands.
    qmr::CompletionLists lists;
    std::string global;
    for (int i = 0; i < 500; ++i) global += qmr::completionLine("命令" + std::to_string(i));
    lists.lists.push_back(global + qmr::keywordTable());
    lists.typeNames.emplace_back();
    lists.G = 1;
    qmr::CompletionState typing;
    qmr::ScanVariables(text.toStdString(), lists, typing);
    std::vector<double> bare, outline, full, updateOnly, completionOnly;
    using Clock = std::chrono::steady_clock;
    auto timed = [](std::vector<double>& samples, auto work) {
        const auto start = Clock::now();
        work();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    };
    std::size_t functions = 0;
    for (auto _ : state) {
        bare.push_back(keystroke(plain, [] {}));
        outline.push_back(keystroke(outlined, [&] { timed(updateOnly, [&] { outlined->updateOutline(); }); }));
        full.push_back(keystroke(assisted, [&] {
            assisted->updateOutline();
            timed(completionOnly, [&] {
                qmr::RegisterLineVariable(assisted->caretLine(true), lists, typing);
                benchmark::DoNotOptimize(qmr::OfferCompletion(assisted->textBeforeCaret(), lists, typing));
            });
        }));
        functions = outlined->outlineEntries().size();
    }
    state.counters["plain_us"] = median(bare);
    state.counters["outline_us"] = median(outline);
    state.counters["outline_ratio"] = median(outline) / median(bare);
    state.counters["with_completion_us"] = median(full);
    state.counters["with_completion_ratio"] = median(full) / median(bare);
    state.counters["outline_update_us"] = median(updateOnly);
    state.counters["completion_us"] = median(completionOnly);
    state.counters["functions"] = static_cast<double>(functions);
}
BENCHMARK(keystrokeWithOutline)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
