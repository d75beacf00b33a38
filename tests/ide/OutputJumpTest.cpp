// From the output pane to the script lines: double click, Enter, F4 and Shift+F4 on a real run's lines.
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

#include <filesystem>

#include "editor/EditorControl.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

/// Deep enough that LuaJIT shortens the scripts' paths in its messages.
const std::string kProject = "一个很长的目录 with spaces/我的游戏工程";

struct Fixture : test::ProgramFixture {
    Fixture() : ProgramFixture("", false) {
        copyShippedEngine();
        std::filesystem::copy_file(std::filesystem::path(QMR_PROGRAM_DIR) / "lib/core.qlb", folder.file("lib/core.qlb"));
        if (!runEngineCheck(state.ProgramFolder, state, dialogs)) throw std::runtime_error("engine check failed");
        program->StartUp();
        w()->setLiveWindowFlag(false);
    }
    /// Opens (again) the game project whose entry "main.lua" requires "脚本/层.lua", and runs it to its end.
    void run(const std::string& main, const std::string& layers) {
        if (state.project.isOpen()) program->projects().CloseProject();
        folder.write(kProject + "/Project.qmp",
                     utf8ToGbk("[配置]\r\n工程名称=我的游戏工程\r\n工程类型=1\r\n入口文件=main.lua\r\n依赖库=core.qlb$\r\n"));
        folder.write(kProject + "/main.lua", utf8ToGbk(main));
        folder.write(kProject + "/脚本/层.lua", utf8ToGbk(layers));
        QVERIFY(program->projects().OpenProject(folder.file(kProject)));
        w()->RegisterShortcuts();
        run();
    }
    /// Runs the open project to its end, going on when the debugger stops it at its error.
    void run() {
        program->commands()[CommandId::StartDebug]();
        QTRY_VERIFY_WITH_TIMEOUT(!program->debugRun().running() || program->debugRun().debugger().stopped(), 10000);
        if (program->debugRun().debugger().stopped()) program->commands()[CommandId::StartDebug]();
        QTRY_VERIFY_WITH_TIMEOUT(!program->debugRun().running(), 10000);
    }
    QPlainTextEdit* pane() const { return w()->outputPane(); }
    OutputJump& jump() { return program->outputJump(); }
    /// The first pane line matching `pattern`, or -1.
    int block(const QString& pattern) const {
        const QRegularExpression re(pattern);
        for (QTextBlock b = pane()->document()->begin(); b.isValid(); b = b.next())
            if (re.match(b.text()).hasMatch()) return b.blockNumber();
        return -1;
    }
    void doubleClick(int block) {
        const QTextCursor at(pane()->document()->findBlockByNumber(block));
        QTest::mouseDClick(pane()->viewport(), Qt::LeftButton, {}, pane()->cursorRect(at).center());
    }
    /// The current page's file, relative to the project, and its caret line (from 1).
    std::pair<QString, int> shown() const {
        const int index = program->pages().currentIndex();
        const DocumentPage* page = program->pages().page(index);
        if (!page || !page->editor) return {QString(), 0};
        int line = 0, column = 0;
        page->editor->getCursorPosition(&line, &column);
        const std::string root = folder.file(kProject) + "/";
        const std::string path = page->path.starts_with(root) ? page->path.substr(root.size()) : page->path;
        return {QString::fromStdString(path), line + 1};
    }
    QString dump() const { return pane()->toPlainText(); }
};

const std::string kMain = "require(\"脚本/层\")\n函数 入口()\n  打印(\"开始\")\n  层.一()\n结束\n";
const std::string kLayers = "层 = {}\n函数 层.三()\n  局部 x = 空\n  返回 x.y\n结束\n函数 层.二()\n  层.三()\n  返回 1\n结束\n"
                            "函数 层.一()\n  层.二()\n  返回 1\n结束\n";

}  // namespace

class OutputJumpTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void doubleClickAndEnterOpenTheLine() {
        Fixture f;
        f.run(kMain, kLayers);
        const int error = f.block(QStringLiteral("^\\[运行错误\\] -> .*层\\.lua:4: "));
        const int second = f.block(QStringLiteral("^\\[调试信息\\] -> \\s.*层\\.lua:7: "));
        const int entry = f.block(QStringLiteral("^\\[调试信息\\] -> \\s.*main\\.lua:4: "));
        QVERIFY2(error > 0 && second > error && entry > second, qPrintable(f.dump()));
        // LuaJIT shortened the paths; the pane shows them relative to the project, the tooltip whole.
        const QString errorText = f.pane()->document()->findBlockByNumber(error).text();
        QVERIFY2(errorText.startsWith(QStringLiteral("[运行错误] -> 脚本/层.lua:4: ")), qPrintable(f.dump()));
        QVERIFY2(f.dump().contains(QStringLiteral("[调试信息] ->   脚本/层.lua:7: 在函数 '二' 中\n")), qPrintable(f.dump()));
        QVERIFY2(!f.dump().contains(QString::fromStdString(f.folder.file(kProject))), qPrintable(f.dump()));
        const QPoint onError = f.pane()->cursorRect(QTextCursor(f.pane()->document()->findBlockByNumber(error))).center();
        QCOMPARE(f.jump().toolTipAt(onError), QString::fromStdString(f.folder.file(kProject) + "/脚本/层.lua:4"));
        const int start = f.block(QStringLiteral("程序调试开始"));
        const QPoint onStart = f.pane()->cursorRect(QTextCursor(f.pane()->document()->findBlockByNumber(start))).center();
        QCOMPARE(f.jump().toolTipAt(onStart), QString());

        f.doubleClick(error);
        QCOMPARE(f.shown(), std::make_pair(QStringLiteral("脚本/层.lua"), 4));
        QCOMPARE(f.jump().currentBlock(), error);
        QCOMPARE(f.pane()->extraSelections().size(), 1);
        QCOMPARE(f.pane()->extraSelections().first().cursor.blockNumber(), error);
        QCOMPARE(f.program->pages().count(), 2);  // the entry page and this one

        // The page already open is shown again, not opened twice.
        f.doubleClick(second);
        QCOMPARE(f.shown(), std::make_pair(QStringLiteral("脚本/层.lua"), 7));
        QCOMPARE(f.program->pages().count(), 2);

        // Enter on the line the pane's caret is on.
        f.pane()->setFocus();
        f.pane()->setTextCursor(QTextCursor(f.pane()->document()->findBlockByNumber(entry)));
        QTest::keyClick(f.pane(), Qt::Key_Return);
        QCOMPARE(f.shown(), std::make_pair(QStringLiteral("main.lua"), 4));
        QCOMPARE(f.program->pages().count(), 2);
        QCOMPARE(f.jump().currentBlock(), entry);

        // Lines that name nothing change nothing.
        f.doubleClick(start);
        QCOMPARE(f.shown(), std::make_pair(QStringLiteral("main.lua"), 4));
        QCOMPARE(f.jump().currentBlock(), entry);
        f.pane()->setTextCursor(QTextCursor(f.pane()->document()->findBlockByNumber(start)));
        QTest::keyClick(f.pane(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(f.jump().currentBlock(), entry);

        // Double-clicking below the last line is no click on it.
        const QRect last = f.pane()->cursorRect(QTextCursor(f.pane()->document()->lastBlock()));
        f.pane()->resize(f.pane()->width(), last.bottom() + 60);
        QTest::mouseDClick(f.pane()->viewport(), Qt::LeftButton, {}, QPoint(4, last.bottom() + 20));
        QCOMPARE(f.jump().currentBlock(), entry);

        // A new run empties the pane, and the mark with it.
        f.run();
        QCOMPARE(f.jump().currentBlock(), -1);
        QVERIFY(f.pane()->extraSelections().isEmpty());
    }

    void stepsWithF4AndShiftF4StopAtTheEnds() {
        Fixture f;
        f.run(kMain, kLayers);
        const QString layers = QStringLiteral("脚本/层.lua");
        using Shown = std::pair<QString, int>;
        // From the top: the error, then each line of its traceback.
        const Shown down[] = {{layers, 4}, {layers, 4}, {layers, 7}, {layers, 11}, {QStringLiteral("main.lua"), 4}};
        for (const Shown& want : down) {
            QTest::keyClick(f.w(), Qt::Key_F4);
            QCOMPARE(f.shown(), want);
        }
        const int last = f.jump().currentBlock();
        QTest::keyClick(f.w(), Qt::Key_F4);  // at the end it stays
        QCOMPARE(f.jump().currentBlock(), last);
        QCOMPARE(f.shown(), down[4]);
        QTest::keyClick(f.program->pages().currentEditor(), Qt::Key_F4, Qt::ShiftModifier);
        QCOMPARE(f.shown(), down[3]);
        QCOMPARE(f.jump().currentBlock(), last - 1);

        // Nothing marked: Shift+F4 starts from the bottom; at the top it stays.
        f.run();
        QTest::keyClick(f.w(), Qt::Key_F4, Qt::ShiftModifier);
        QCOMPARE(f.shown(), down[4]);
        for (int i = 0; i < 6; ++i) QTest::keyClick(f.w(), Qt::Key_F4, Qt::ShiftModifier);
        QCOMPARE(f.shown(), down[0]);
        QCOMPARE(f.jump().currentBlock(), f.block(QStringLiteral("^\\[运行错误\\]")));
        QCOMPARE(f.w()->bottomTab()->currentIndex(), 1);
    }

    void aLibraryCommandsErrorOpensTheLineThatCalledIt() {
        Fixture f;
        f.run("局部 背景\n\n背景 = 图片.载入(\"没有.png\")\n", "");
        const int error = f.block(QStringLiteral("^\\[运行错误\\]"));
        QVERIFY2(error > 0, qPrintable(f.dump()));
        QCOMPARE(f.pane()->document()->findBlockByNumber(error).text(),
                 QStringLiteral("[运行错误] -> main.lua:3: 图片无法加载：没有.png（找不到这个文件）"));
        f.doubleClick(error);
        QCOMPARE(f.shown(), std::make_pair(QStringLiteral("main.lua"), 3));
        QCOMPARE(f.jump().currentBlock(), error);
    }

    void libraryLinesAndMissingScripts() {
        Fixture f;
        // The error lies in the library's code, called from the project's scripts: its first
        // line names the script's call, its call list the library's frames too.
        f.run(kMain, "层 = {}\n函数 层.一()\n  KEL引擎.启动(空)\n结束\n");
        const int error = f.block(QStringLiteral("^\\[运行错误\\] -> 脚本/层\\.lua:3: "));
        const int libraryFrame = f.block(QStringLiteral("^\\[调试信息\\] -> \\s.*core\\.qlb:\\d+: "));
        const int callFrame = f.block(QStringLiteral("^\\[调试信息\\] -> \\s+脚本/层\\.lua:3: "));
        QVERIFY2(error > 0 && libraryFrame > error && callFrame > libraryFrame, qPrintable(f.dump()));
        // The debugger's stop at the error opened the script; the library's line opens nothing.
        const int pages = f.program->pages().count();
        const auto before = f.shown();
        f.doubleClick(libraryFrame);
        QCOMPARE(f.program->pages().count(), pages);
        QCOMPARE(f.shown(), before);
        QCOMPARE(f.jump().currentBlock(), -1);
        // F4 passes the library's lines over.
        QTest::keyClick(f.w(), Qt::Key_F4);
        QCOMPARE(f.shown(), std::make_pair(QStringLiteral("脚本/层.lua"), 3));
        QCOMPARE(f.jump().currentBlock(), error);
        QTest::keyClick(f.w(), Qt::Key_F4);
        QCOMPARE(f.jump().currentBlock(), callFrame);

        // A missing script: the require line naming it, with the name selected.
        f.run("\nrequire(\"不存在的\")\n函数 入口()\n结束\n", "");
        const int missing = f.block(QStringLiteral("^\\[调试信息\\] -> 文件不存在 "));
        QVERIFY2(missing > 0, qPrintable(f.dump()));
        f.doubleClick(missing);
        QCOMPARE(f.shown(), std::make_pair(QStringLiteral("main.lua"), 2));
        QCOMPARE(f.program->pages().currentEditor()->selectedText(), QStringLiteral("不存在的"));
    }
};

QTEST_MAIN(OutputJumpTest)
#include "OutputJumpTest.moc"
