// Debug runs from the workstation: the check, the runner's lines in the pane, the end.
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <filesystem>

#include "editor/EditorControl.h"
#include "editor/Pages.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

// Runs debug sessions of small generated projects through the program's commands. It checks the
// output pane, the toolbar state, the runner's arguments and the temporary runner file. Fixture
// starts the program fully, with the shipped engine and core.qlb copied into its folder, and
// throws if the engine check fails. Runs are asynchronous, so tests wait with QTRY until running()
// turns false. pastTheError resumes a debugger that stopped on an error so the game can report it.
// tmpFiles counts .tmp files in the folder, which is how the tests see the runner file appear and
// disappear.
struct Fixture : test::ProgramFixture {
    Fixture() : ProgramFixture("", false) {
        copyShippedEngine();
        namespace fs = std::filesystem;
        const fs::path shipped(QMR_PROGRAM_DIR);
        fs::copy_file(shipped / "lib/core.qlb", folder.file("lib/core.qlb"));
        check(runEngineCheck(state.ProgramFolder, state, dialogs));
        program->StartUp();
        w()->setLiveWindowFlag(false);
    }
    static void check(bool ok) {
        if (!ok) throw std::runtime_error("engine check failed");
    }
    void project(const std::string& name, int type, const std::string& main) {
        folder.write(name + "/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=" + name + "\r\n工程类型=" +
                                                        std::to_string(type) + "\r\n入口文件=main.lua\r\n依赖库=core.qlb$\r\n"));
        folder.write(name + "/main.lua", utf8ToGbk(main));
        QVERIFY(program->projects().OpenProject(folder.file(name)));
    }
    QStringList pane() const {
        return w()->outputPane()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    DebugRun& run() { return program->debugRun(); }
    /// Waits for the run's end; the debugger stops at an error when it is there in time,
    /// and F5 then lets the game report it.
    void pastTheError() {
        QTRY_VERIFY_WITH_TIMEOUT(!run().running() || run().debugger().stopped(), 10000);
        // Pressing F5 while the debugger is stopped resumes the current run instead of starting a
        // second one.
        if (run().debugger().stopped()) program->commands()[CommandId::StartDebug]();
        QTRY_VERIFY_WITH_TIMEOUT(!run().running(), 10000);
    }
    int tmpFiles() const {
        int n = 0;
        // Each bool adds 0 or 1 to the count.
        for (const auto& e : std::filesystem::directory_iterator(folder.path())) n += e.path().extension() == ".tmp";
        return n;
    }
};

}  // namespace

class DebugRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void aGameRunsAndItsLinesArriveInOrder() {
        Fixture f;
        // The script prints three lines, then 取颜色(255, 0, 0, 0): black with alpha 255, which is
        // 0xFF000000 and prints as −16777216.
        f.project("game", 1, "函数 入口()\n  循环首 i = 1, 3 执行 打印(\"第\" .. i .. \"行\") 结束\n  打印(取颜色(255, 0, 0, 0))\n结束\n");
        f.program->commands()[CommandId::StartDebug]();
        QVERIFY(f.run().running());
        // While the run lasts, action 13 is disabled and action 14 is enabled; the end of the run
        // swaps them back.
        QVERIFY(!f.w()->toolbarAction(13)->isEnabled());
        QVERIFY(f.w()->toolbarAction(14)->isEnabled());
        QCOMPARE(f.w()->bottomTab()->currentIndex(), 1);
        const QStringList args = f.run().lastArguments();
        QCOMPARE(args.size(), 5);
        QCOMPARE(args[3], QString::fromStdString(f.folder.file("game")));
        // Each library path is followed by "|".
        QCOMPARE(args[2], QString::fromStdString(f.folder.file("lib/core.qlb") + "|"));
        QCOMPARE(args[4], QString());  // no required scripts: an empty field
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 10000);
        const QStringList lines = f.pane();
        QCOMPARE(lines.mid(0, 5), (QStringList{"[调试信息] -> 程序调试开始...", "[调试信息] -> 第1行", "[调试信息] -> 第2行",
                                                "[调试信息] -> 第3行", "[调试信息] -> -16777216"}));
        QVERIFY(lines.last().startsWith(QStringLiteral("[调试信息] -> 程序调试结束,共耗时 ")));
        // The six lines are the start, four prints and the end.
        QCOMPARE(lines.size(), 6);
        QVERIFY(f.w()->toolbarAction(13)->isEnabled());
        QVERIFY(!f.w()->toolbarAction(14)->isEnabled());
        QCOMPARE(f.tmpFiles(), 0);  // the runner file is gone
    }

    void checksWithoutARun() {
        Fixture f;
        // A type 2 library project is checked but not run, so the pane holds only the start and
        // end lines.
        f.project("lib", 2, "函数 f() 结束\n");
        f.program->commands()[CommandId::StartDebug]();
        QVERIFY(!f.run().running());
        QCOMPARE(f.pane().size(), 2);
        QVERIFY(f.pane().last().startsWith(QStringLiteral("[调试信息] -> 程序调试结束,共耗时 ")));

        // A function missing its 结束 gives the start line and one syntax error, and no run.
        f.project("bad", 1, "函数 入口()\n");
        f.program->commands()[CommandId::StartDebug]();
        QVERIFY(!f.run().running());
        QCOMPARE(f.pane().size(), 2);
        QCOMPARE(f.pane().last(), QString::fromStdString("[语法错误] -> main.lua"
                                                         ":2: 第 1 行的 '函数' 缺少对应的 '结束'（到了文件末尾）"));
        QCOMPARE(f.tmpFiles(), 0);
        // With "英文错误信息" the check shows LuaJIT's wording.
        f.state.settings.englishErrors = "1";
        f.program->commands()[CommandId::StartDebug]();
        QCOMPARE(f.pane().last(), QString::fromStdString("[语法错误] -> main.lua"
                                                         ":2: '结束' expected (to close '函数' at line 1) near '<eof>'"));
        // The setting is put back so later runs in this test use the default wording.
        f.state.settings.englishErrors = "0";

        f.program->projects().CloseProject();
        f.program->commands()[CommandId::StartDebug]();
        QCOMPARE(f.lastMessage(), QStringLiteral("尚未发现任何可以调试的工程。"));
    }

    void stoppingARunAndNoSecondRunner() {
        Fixture f;
        // The five-second sleep keeps the run alive long enough to be stopped in the middle.
        f.project("slow", 1, "函数 入口()\n  打印(\"开始\")\n  os.execute(\"sleep 5\")\n  打印(\"不该出现\")\n结束\n");
        f.program->commands()[CommandId::StartDebug]();
        QVERIFY(f.run().running());
        const std::string runner = f.run().runnerFile();
        QVERIFY(std::filesystem::exists(runner));
        // Waiting for the first print makes sure the stop arrives while the script is running.
        QTRY_VERIFY_WITH_TIMEOUT(f.pane().size() >= 2, 5000);
        f.program->commands()[CommandId::StartDebug]();  // F5 again: nothing new
        QCOMPARE(f.run().runnerFile(), runner);
        // The single .tmp file shows the second F5 wrote no runner of its own.
        QCOMPARE(f.tmpFiles(), 1);
        f.program->commands()[CommandId::StopRun]();
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 5000);
        QVERIFY(f.pane().last().startsWith(QStringLiteral("[调试信息] -> 程序调试结束,共耗时 ")));
        // Stopping means the later print never arrives, no signal report appears, and the runner
        // file is removed.
        QVERIFY(!f.w()->outputPane()->toPlainText().contains(QStringLiteral("不该出现")));
        QVERIFY(!f.w()->outputPane()->toPlainText().contains(QStringLiteral("调试器被信号")));  // the user stopped it
        QVERIFY(!std::filesystem::exists(runner));
    }

    void stoppingAFrozenGameSaysWhereItWas() {
        Fixture f;
        f.project("frozen", 1, "函数 入口()\n  打印(\"开始\")\n  局部 n = 0\n  判断首 真 执行\n    n = n + 1\n  结束\n结束\n");
        f.program->commands()[CommandId::StartDebug]();
        QTRY_VERIFY_WITH_TIMEOUT(f.pane().size() >= 2, 5000);
        f.program->commands()[CommandId::StopRun]();
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 5000);
        const QString text = f.w()->outputPane()->toPlainText();
        // Somewhere in the loop, with the call list after it.
        const QRegularExpression place(QStringLiteral("\\[调试信息\\] -> 游戏停止时正在执行 main\\.lua:[456]\n"
                                                      "\\[调试信息\\] -> 调用经过：\n"
                                                      "\\[调试信息\\] ->   main\\.lua:[456]: 在函数 '入口' 中\n"));
        QVERIFY2(text.contains(place), qPrintable(text));
        QVERIFY(f.pane().last().startsWith(QStringLiteral("[调试信息] -> 程序调试结束,共耗时 ")));
        QVERIFY(!text.contains(QStringLiteral("调试器被信号")));
    }

    void emptyFieldsAndALongOutput() {
        Fixture f;
        f.folder.write("many/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=m\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        // With no 依赖库 line, the library field is empty. 100000 printed numbers plus the start and
        // end lines make 100002, and lines[i] holds the number i.
        f.folder.write("many/main.lua", "for i = 1, 100000 do print(i) end\n");
        QVERIFY(f.program->projects().OpenProject(f.folder.file("many")));
        f.program->commands()[CommandId::StartDebug]();
        QCOMPARE(f.run().lastArguments()[2], QString());  // no libraries: an empty field
        QCOMPARE(f.run().lastArguments()[4], QString());
        // The long output gets a longer timeout of 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 30000);
        const QStringList lines = f.pane();
        QCOMPARE(lines.size(), 100002);
        QCOMPARE(lines[1], QStringLiteral("[调试信息] -> 1"));
        QCOMPARE(lines[100000], QStringLiteral("[调试信息] -> 100000"));
    }

    void aRuntimeErrorStandsOutAndStaysInView() {
        Fixture f;
        f.project("fails", 1, "局部 函数 深(n)\n  如果 n == 0 则 error(\"出错了\") 结束\n  深(n - 1)\n结束\n"
                              "函数 入口()\n  打印(\"前\")\n  深(20)\n结束\n");
        f.program->commands()[CommandId::StartDebug]();
        f.pastTheError();
        const QStringList lines = f.pane();
        // The index is above 0 because the start line always comes first.
        const auto errorLine = lines.indexOf(QRegularExpression(QStringLiteral("^\\[运行错误\\] -> .*main.lua:2: 出错了$")));
        QVERIFY2(errorLine > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines[errorLine + 1], QStringLiteral("[调试信息] -> 调用经过："));
        QCOMPARE(lines[errorLine + 3], QStringLiteral("[调试信息] ->   main.lua:2: 在函数 '深' 中"));
        QVERIFY(lines.size() > errorLine + 8);  // a traceback long enough to push the error out of a small pane
        // Only the error's own line carries the run-error prefix; the traceback lines are debug
        // lines.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^\\[运行错误\\]"))).size(), 1);

        QPlainTextEdit* pane = f.w()->outputPane();
        // A block counts as red when its first format range has the foreground colour 200, 0, 0.
        auto isRed = [pane](int block) {
            const auto formats = pane->document()->findBlockByNumber(block).layout()->formats();
            return !formats.isEmpty() && formats.first().format.foreground().color() == QColor(200, 0, 0);
        };
        QVERIFY(isRed(int(errorLine)));
        QVERIFY(!isRed(int(errorLine) + 1));
        QVERIFY(!isRed(0));
        // The pane shows the error's first line, not the end of the traceback.
        pane->resize(546, 82);
        // The block at the resized pane's top-left must be the error line.
        QCOMPARE(pane->cursorForPosition(QPoint(4, 4)).blockNumber(), int(errorLine));

        // With "英文错误信息" the game's messages keep LuaJIT's wording as well.
        f.state.settings.englishErrors = "1";
        f.project("english", 1, "函数 入口()\n  局部 t\n  t.x = 1\n结束\n");
        f.program->commands()[CommandId::StartDebug]();
        f.pastTheError();
        const QStringList english = f.pane();
        QVERIFY2(english.contains(QString::fromStdString("[运行错误] -> main.lua"
                                                         ":3: attempt to index local 't' (a nil value)")),
                 qPrintable(english.join(QLatin1Char('\n'))));
        QVERIFY(english.contains(QStringLiteral("[调试信息] -> stack traceback:")));
        f.state.settings.englishErrors = "0";

        // A run without an error ends at the bottom as usual.
        f.project("fine", 1, "函数 入口()\n  循环首 i = 1, 20 执行 打印(i) 结束\n结束\n");
        f.program->commands()[CommandId::StartDebug]();
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 10000);
        // At the end of a run without errors, the scroll bar sits at its maximum.
        QCOMPARE(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
    }

    void aRunnerKilledByASignalSaysWhich() {
        Fixture f;
        // os.execute runs a shell whose parent is the runner, so kill -SEGV $PPID signals the
        // runner. The endless loop after it means only the signal can end the run.
        f.project("killed", 1, "函数 入口()\n  打印(\"前\")\n  os.execute(\"kill -SEGV $PPID\")\n  判断首 真 执行 结束\n结束\n");
        f.program->commands()[CommandId::StartDebug]();
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 10000);
        const QStringList lines = f.pane();
        // The four lines are the start, the print, the signal report and the end.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], QStringLiteral("[调试信息] -> 前"));
        QCOMPARE(lines[2], QStringLiteral("[编译信息] -> 调试器被信号 SIGSEGV (11) 终止"));
        QVERIFY(lines[3].startsWith(QStringLiteral("[调试信息] -> 程序调试结束,共耗时 ")));
        QCOMPARE(f.tmpFiles(), 0);
    }

    void aRunNeverPutsBackAnOldScript() {
        Fixture f;
        f.project("shared", 1, "函数 入口()\n  打印(\"AEDIT=1\")\n结束\n");
        // A second workstation on the same project saves the script; F5 here runs what is
        // on disk, and writes nothing.
        const std::string other = utf8ToGbk("函数 入口()\n  打印(\"BEDIT=2\")\n结束\n");
        // The script is rewritten on disk after the project has opened, while the page is still
        // unchanged.
        f.folder.write("shared/main.lua", other);
        f.program->commands()[CommandId::StartDebug]();
        // An unchanged page takes the disk text without asking, so no dialog is shown.
        QVERIFY(f.dialogs.messages.empty());
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 10000);
        QCOMPARE(f.pane()[1], QStringLiteral("[调试信息] -> BEDIT=2"));
        QCOMPARE(f.folder.read("shared/main.lua"), other);
        QVERIFY(f.program->pages().currentEditor()->text().contains(QStringLiteral("BEDIT=2")));
        // A page with changes of its own is not run over the other's text unasked:
        // "取消" (Escape) stops the run.
        QTest::keyClicks(f.program->pages().currentEditor(), QStringLiteral("--"));
        const std::string third = utf8ToGbk("函数 入口()\n  打印(\"CEDIT=3\")\n结束\n");
        f.folder.write("shared/main.lua", third);
        f.dialogs.messageAnswers = {kAnswerEscape};
        f.program->commands()[CommandId::StartDebug]();
        QVERIFY(!f.run().running());
        QVERIFY(f.lastMessage().startsWith(QStringLiteral("文件已在别处修改：")));
        // After the cancel, the pane holds only the start line and the cancel reason. The disk
        // keeps the third text, and no runner file is left.
        QCOMPARE(f.pane(), (QStringList{"[调试信息] -> 程序调试开始...", "[调试信息] -> 已取消：页面没有保存"}));
        QCOMPARE(f.folder.read("shared/main.lua"), third);
        QCOMPARE(f.tmpFiles(), 0);
    }

    void theRunnerFileGoesWithTheWorkstation() {
        Fixture f;
        f.project("slow", 1, "函数 入口()\n  os.execute(\"sleep 5\")\n结束\n");
        f.program->commands()[CommandId::StartDebug]();
        const std::string runner = f.run().runnerFile();
        QVERIFY(std::filesystem::exists(runner));
        // Deleting the workstation while the run is still live removes the runner file.
        delete f.w();
        QVERIFY(!std::filesystem::exists(runner));
    }
};

QTEST_MAIN(DebugRunTest)
#include "DebugRunTest.moc"
