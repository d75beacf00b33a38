// F5 under the debugger: a breakpoint stops the game, the panes show the stop, the steps move
// the arrow, the console evaluates, tables open lazily and a saved script reaches the game.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include "editor/EditorControl.h"
#include "editor/Pages.h"
#include "run/DebugView.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

/// Stops at line 3 with the local 分数 = 10; prints "分数11" at its end.
constexpr const char* kCounting = "函数 入口()\n  局部 分数 = 10\n  分数 = 分数 + 1\n  打印(\"分数\" .. 分数)\n结束\n";

/// A game that runs frame after frame, printing what 值() gives.
constexpr const char* kFrames = "帧 = 0\n函数 值() 返回 \"旧\" 结束\n函数 更新游戏()\n  帧 = 帧 + 1\n"
                                "  打印(\"值=\" .. 值() .. \" 帧=\" .. 帧)\n结束\n"
                                "函数 入口()\n  b = KEL引擎.创建(\"更新\", 64, 48)\n  b:启动(0)\n结束\n";

// Builds a started program around a temporary folder that holds the shipped engine and
// lib/core.qlb, the library that the project written by project() lists; SDL is pointed at its
// dummy video and audio drivers so the game can run without a display or sound device.
struct Fixture : test::ProgramFixture {
    Fixture() : ProgramFixture("", false) {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        copyShippedEngine();
        namespace fs = std::filesystem;
        fs::copy_file(fs::path(QMR_PROGRAM_DIR) / "lib/core.qlb", folder.file("lib/core.qlb"));
        // A failed engine check throws out of the constructor, so the test stops there instead of
        // starting a debug run that cannot work.
        if (!runEngineCheck(state.ProgramFolder, state, dialogs)) throw std::runtime_error("engine check failed");
        program->StartUp();
        w()->setLiveWindowFlag(false);
    }
    // Stops any run a test left going and waits up to five seconds for it to end, so no game
    // outlives its fixture and its temporary folder.
    ~Fixture() {
        if (run().running()) {
            run().StopRun();
            QTRY_VERIFY_WITH_TIMEOUT(!run().running(), 5000);
        }
    }
    // Writes a GBK-encoded project with CRLF line ends whose entry file is main.lua holding
    // `main`, then opens it; the tests count script lines from 1 in `main`.
    void project(const std::string& main) {
        folder.write("game/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=game\r\n工程类型=1\r\n入口文件=main.lua\r\n"
                                                   "依赖库=core.qlb$\r\n"));
        folder.write("game/main.lua", utf8ToGbk(main));
        QVERIFY(program->projects().OpenProject(folder.file("game")));
    }
    // Runs the command registered under `id` directly, whatever the enabled state of its toolbar
    // button.
    void command(CommandId id) { program->commands()[id](); }
    DebugRun& run() { return program->debugRun(); }
    Debugger& debugger() { return run().debugger(); }
    QString output() const { return w()->outputPane()->toPlainText(); }
    // The tests read 0 as no arrow shown and -1 as no editor page at all.
    int arrow() { return program->pages().currentEditor() ? program->pages().currentEditor()->executionLine() : -1; }
    /// The row `name` under the group `group` of "变量", or nullptr.
    QTreeWidgetItem* variable(const QString& group, const QString& name) const {
        // Only the rows one level below a group are searched, so fields inside an opened table are
        // not found here.
        QTreeWidget* tree = w()->debugVariables();
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            QTreeWidgetItem* top = tree->topLevelItem(g);
            if (top->text(0) != group) continue;
            for (int i = 0; i < top->childCount(); ++i)
                if (top->child(i)->text(0) == name) return top->child(i);
        }
        return nullptr;
    }
    /// The enabled state of each debugging command's toolbar button, in toolbar order.
    QString buttons() const {
        // One character per command, 'o' for an enabled button and '-' for a disabled one;
        // "o------" means only 调试运行 can be pressed.
        QString states;
        for (const CommandId id : {CommandId::StartDebug, CommandId::StopRun, CommandId::ContinueRun,
                                   CommandId::StepOver, CommandId::StepInto, CommandId::StepOut, CommandId::PauseRun})
            states += w()->toolbarAction(findCommand(id)->toolbarSlot)->isEnabled() ? 'o' : '-';
        return states;
    }
    void typeIntoConsole(const QString& text) {
        QLineEdit* console = w()->debugConsole();
        // Return submits the line; the console then empties itself and keeps the entry for Up.
        console->setText(text);
        QTest::keyClick(console, Qt::Key_Return);
    }
};

}  // namespace

class DebuggerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void aBreakpointStopsStepsAndContinues() {
        Fixture f;
        f.project(kCounting);
        f.state.breakpoints.toggle("main.lua", 3);
        // Buttons in order: 调试运行, 停止, 继续, 单步跳过, 单步进入, 单步跳出, 暂停.
        QCOMPARE(f.buttons(), QStringLiteral("o------"));
        QVERIFY(!f.w()->debugConsole()->isEnabled());
        // Kept to check that the status pane returns to its project text once the run ends.
        const QString projectPane = f.w()->statusBar()->paneText(0);
        f.command(CommandId::StartDebug);
        // The longer timeout covers launching the game and its connection to the debugger.
        QTRY_VERIFY_WITH_TIMEOUT(f.debugger().stopped(), 10000);
        QCOMPARE(f.arrow(), 3);
        // Stopped, 停止, 继续 and the three steps are on, while 调试运行 and 暂停 are off; the later F5 goes
        // through command() and so is not held back by the disabled button.
        QCOMPARE(f.buttons(), QStringLiteral("-ooooo-"));
        QVERIFY(f.w()->debugConsole()->isEnabled());
        QCOMPARE(f.w()->statusBar()->paneText(0), QStringLiteral("已停在 main.lua 第 3 行"));
        // The panes are filled by answers from the game, hence the waiting checks.
        QTRY_VERIFY_WITH_TIMEOUT(f.variable("局部变量", "分数"), 5000);
        QCOMPARE(f.variable("局部变量", "分数")->text(1), QStringLiteral("10"));
        QTRY_COMPARE_WITH_TIMEOUT(f.w()->callStackList()->topLevelItemCount() > 0, true, 5000);
        // Column 0 holds the function name and column 2 its line.
        QCOMPARE(f.w()->callStackList()->topLevelItem(0)->text(0), QStringLiteral("入口"));
        QCOMPARE(f.w()->callStackList()->topLevelItem(0)->text(2), QStringLiteral("3"));

        // The console evaluates in the stopped frame.
        f.typeIntoConsole(QStringLiteral("分数 * 2"));
        // The output echoes the expression after "> " and then its value: 10 * 2 gives 20.
        QTRY_VERIFY_WITH_TIMEOUT(f.output().contains(QStringLiteral("> 分数 * 2\n[调试信息] -> 20")), 5000);
        QVERIFY(f.w()->debugConsole()->text().isEmpty());
        // Up recalls the last submitted entry, and Down goes back past it to an empty line.
        QTest::keyClick(f.w()->debugConsole(), Qt::Key_Up);
        QCOMPARE(f.w()->debugConsole()->text(), QStringLiteral("分数 * 2"));
        QTest::keyClick(f.w()->debugConsole(), Qt::Key_Down);
        QVERIFY(f.w()->debugConsole()->text().isEmpty());

        // F10 moves the arrow to the next line, the locals follow.
        f.command(CommandId::StepOver);
        QTRY_COMPARE_WITH_TIMEOUT(f.arrow(), 4, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f.variable("局部变量", "分数") && f.variable("局部变量", "分数")->text(1) == "11", 5000);

        // F5 while stopped continues: the game runs to its end.
        f.command(CommandId::StartDebug);
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 10000);
        QVERIFY(f.output().contains(QStringLiteral("分数11")));
        QVERIFY(f.output().contains(QStringLiteral("程序调试结束")));
        // After the end no arrow is left, the buttons are back to idle, the variable tree is
        // cleared and the status pane shows the project again.
        QCOMPARE(f.arrow(), 0);
        QCOMPARE(f.buttons(), QStringLiteral("o------"));
        QCOMPARE(f.w()->debugVariables()->topLevelItemCount(), 0);
        QCOMPARE(f.w()->statusBar()->paneText(0), projectPane);
    }

    void breakpointsSetDuringARunAndPause() {
        Fixture f;
        f.project(kFrames);
        f.command(CommandId::StartDebug);
        QTRY_VERIFY_WITH_TIMEOUT(f.debugger().connected(), 10000);
        // Waiting for 帧=3 makes sure the frame loop is under way before a breakpoint is set.
        QTRY_VERIFY_WITH_TIMEOUT(f.output().contains(QStringLiteral("帧=3")), 10000);
        // While the game runs, only 停止 and 暂停 are enabled.
        QCOMPARE(f.buttons(), QStringLiteral("-o----o"));
        // A breakpoint toggled while the game runs stops it there.
        program(f).pages().ShowScriptAt(f.folder.file("game/main.lua"), 4);
        program(f).pages().ToggleBreakpoint();
        QTRY_VERIFY_WITH_TIMEOUT(f.debugger().stopped(), 10000);
        QCOMPARE(f.arrow(), 4);
        // Removed again, the game runs on after 继续.
        program(f).pages().ToggleBreakpoint();
        f.command(CommandId::ContinueRun);
        QTRY_VERIFY_WITH_TIMEOUT(!f.debugger().stopped(), 5000);
        QCOMPARE(f.arrow(), 0);
        const int printed = int(f.output().size());
        QTRY_VERIFY_WITH_TIMEOUT(f.output().size() > printed + 40, 5000);
        QVERIFY(!f.debugger().stopped());
        // 暂停 stops at the next line of game code.
        f.command(CommandId::PauseRun);
        QTRY_VERIFY_WITH_TIMEOUT(f.debugger().stopped(), 5000);
        // Where the pause lands depends on timing, so the test only checks that some line is
        // shown.
        QVERIFY(f.arrow() > 0);
        // 停止 also ends a stopped run.
        f.command(CommandId::StopRun);
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 5000);
        QCOMPARE(f.arrow(), 0);
    }

    void anErrorStopsAtItsLine() {
        Fixture f;
        f.project("函数 入口()\n  局部 东西 = {}\n  打印(东西 + 1)\n结束\n");
        // No breakpoint: the game waits for the debugger all the same, so its first lines are watched too.
        f.command(CommandId::StartDebug);
        QTRY_VERIFY_WITH_TIMEOUT(f.debugger().stopped(), 10000);
        QCOMPARE(f.arrow(), 3);
        // The pane appends the error text, starting with its location, after the stop position.
        QVERIFY(f.w()->statusBar()->paneText(0).startsWith(QStringLiteral("已停在 main.lua 第 3 行：main.lua:3: ")));
        QVERIFY(!f.output().contains(QStringLiteral("[运行错误]")));  // said once the game goes on
        f.command(CommandId::StartDebug);
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 10000);
        // The error reaches the output once the game goes on and ends.
        QVERIFY(f.output().contains(QStringLiteral("[运行错误] -> main.lua:3")));
        QCOMPARE(f.arrow(), 0);
    }

    void tablesOpenLazily() {
        Fixture f;
        f.project("函数 入口()\n  局部 表 = {}\n  循环首 i = 1, 250 执行 表[i] = i 结束\n  打印(#表)\n结束\n");
        f.state.breakpoints.toggle("main.lua", 4);
        f.command(CommandId::StartDebug);
        QTRY_VERIFY_WITH_TIMEOUT(f.variable("局部变量", "表"), 10000);
        QTreeWidgetItem* table = f.variable("局部变量", "表");
        // The entries are not fetched before the row is opened, yet the indicator shows that it
        // can be.
        QCOMPARE(table->childCount(), 0);
        QCOMPARE(table->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        table->setExpanded(true);
        // Opening the row fetches 200 entries and adds a 更多… row, 201 children in all.
        QTRY_COMPARE_WITH_TIMEOUT(table->childCount(), 201, 5000);
        QCOMPARE(table->child(0)->text(0), QStringLiteral("[1]"));
        QTreeWidgetItem* more = table->child(200);
        QCOMPARE(more->text(0), QStringLiteral("更多…"));
        // "更多…" asks for the rest and gives way to it.
        emit f.w()->debugVariables()->itemClicked(more, 0);
        QTRY_COMPARE_WITH_TIMEOUT(table->childCount(), 250, 5000);
        QCOMPARE(table->child(249)->text(0), QStringLiteral("[250]"));
        QCOMPARE(table->child(249)->text(1), QStringLiteral("250"));
    }

    void savingReloadsTheRunningGameUnlessSwitchedOff() {
        for (const bool on : {true, false}) {
            // Each setting gets a fresh fixture, so the program, folder and game of the first pass
            // do not carry over.
            Fixture f;
            // Set before the project opens and the run starts.
            f.state.settings.reloadOnSave = on ? "1" : "0";
            f.project(kFrames);
            f.command(CommandId::StartDebug);
            QTRY_VERIFY_WITH_TIMEOUT(f.debugger().connected(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(f.output().contains(QStringLiteral("值=旧 帧=3")), 10000);
            EditorControl* editor = f.program->pages().currentEditor();
            QVERIFY(editor);
            QString text = editor->text();
            // Only the value returned by 值() changes; the counter and the loop stay as they were.
            text.replace(QStringLiteral("\"旧\""), QStringLiteral("\"新\""));
            editor->setText(text);
            f.command(CommandId::SaveAllPages);
            if (on) {
                // With reloading on, the output reports the update and later frames print the new
                // value.
                QTRY_VERIFY_WITH_TIMEOUT(f.output().contains(QStringLiteral("已更新 main.lua")), 5000);
                QTRY_VERIFY_WITH_TIMEOUT(f.output().contains(QStringLiteral("值=新")), 5000);
            } else {
                const int printed = int(f.output().size());
                // With reloading off, more than 200 new characters (many frames) pass while the
                // old value is still printed.
                QTRY_VERIFY_WITH_TIMEOUT(f.output().size() > printed + 200, 5000);
                QVERIFY(!f.output().contains(QStringLiteral("值=新")));
                QVERIFY(!f.output().contains(QStringLiteral("已更新")));
            }
        }
    }

    void watchesAreKeptAndEvaluatedAtEachStop() {
        Fixture f;
        f.project(kCounting);
        f.debugger().addWatch("分数 + 100");
        f.debugger().addWatch("没有这个");
        // removeWatch takes a 0-based index, so 1 drops 没有这个; the remaining list is written into
        // the project folder, where readWatches finds it.
        f.debugger().removeWatch(1);
        QCOMPARE(readWatches(f.folder.file("game")), std::vector<std::string>{"分数 + 100"});
        QCOMPARE(f.w()->watchList()->topLevelItemCount(), 2);  // and the row for a new one
        // Typed into the list: the empty row adds, a row made empty goes.
        f.w()->watchList()->topLevelItem(1)->setText(0, QStringLiteral("分数 * 3"));
        QTRY_COMPARE(readWatches(f.folder.file("game")), (std::vector<std::string>{"分数 + 100", "分数 * 3"}));
        QCOMPARE(f.w()->watchList()->topLevelItemCount(), 3);
        f.w()->watchList()->topLevelItem(1)->setText(0, QString());
        QTRY_COMPARE(readWatches(f.folder.file("game")), std::vector<std::string>{"分数 + 100"});
        f.state.breakpoints.toggle("main.lua", 3);
        f.command(CommandId::StartDebug);
        QTRY_COMPARE_WITH_TIMEOUT(f.w()->watchList()->topLevelItem(0)->text(1), QStringLiteral("110"), 10000);
        // The console's evaluation is for the stopped frame; a hover asks the same.
        QString shown;
        // The answer arrives through the callback, so the test waits for `shown` to change.
        f.debugger().valueOf("分数", [&shown](const std::string& value) { shown = QString::fromStdString(value); });
        QTRY_COMPARE_WITH_TIMEOUT(shown, QStringLiteral("10"), 5000);
        // The list comes back with the project.
        f.command(CommandId::StopRun);
        QTRY_VERIFY_WITH_TIMEOUT(!f.run().running(), 5000);
        // Closing and reopening the project reads the watch list back from the project folder.
        f.program->projects().CloseProject();
        QVERIFY(f.program->projects().OpenProject(f.folder.file("game")));
        QCOMPARE(f.w()->watchList()->topLevelItem(0)->text(0), QStringLiteral("分数 + 100"));
    }

private:
    // Gives the slots the fixture's Program.
    static Program& program(Fixture& f) { return *f.program; }
};

// QTEST_MAIN supplies main with an application object, and the moc include builds the meta-object
// code for the Q_OBJECT class defined in this file.
QTEST_MAIN(DebuggerTest)
#include "DebuggerTest.moc"
