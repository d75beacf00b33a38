// The workstation window: controls, layout, menus, toolbar, tool mode and shortcuts.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <Qsci/qsciscintilla.h>

#include <filesystem>

#include "app/Program.h"
#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "shared/Codec.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

// Workstation-mode program fixture that takes ProgramFixture's constructors, so a test can pass
// the text the program starts with as key=value lines, each ended by \r\n, such as "工具模式=0\r\n";
// the default constructor passes none.
struct Fixture : test::ProgramFixture {
    using ProgramFixture::ProgramFixture;
    // Reads one stored setting by key through state.readConfig, for example config::ToolMode, so a
    // test can check what a click stored and not only what the box shows.
    std::string config(const char* key) const { return state.readConfig(key); }
};

/// A started program with a project "p" open on its entry script.
struct ProjectFixture : Fixture {
    // Path of the project folder "p" under the fixture folder; the project-folder test expects the
    // opened URL and the error text to contain it exactly.
    std::string project;
    // Writes a minimal project and opens it, so the entry script is the current page when a test
    // begins and editor() has something to return.
    ProjectFixture() {
        // Both files are written in GBK through utf8ToGbk, with \r\n line ends; the project names
        // main.lua as its entry file.
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        // theEditorsOwnCommandsWorkOnTheCurrentPage expects exactly this text, decoded back to
        // Unicode, in the editor and on the clipboard, so the two must change together.
        folder.write("p/main.lua", utf8ToGbk("函数 入口()\r\n结束\r\n"));
        project = folder.file("p");
        program->projects().OpenProject(project);
    }
    // The current page's editor as the program's page set reports it; tests call it again after
    // switching pages instead of keeping an old pointer.
    EditorControl* editor() { return program->pages().currentEditor(); }
};

// Converts with an explicit length, so a string_view that is not null-terminated, such as a
// command-table key, is read only up to its size.
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

/// The menu item of a command-table row.
QAction* menuItem(Workstation* w, const CommandRow& row) {
    // Table positions count from 1 and take separators into account, so position 1 is
    // actions().at(0), and an item after a separator has a position one higher than its visible
    // order.
    return w->menu(row.menu)->actions().at(row.position - 1);
}

// Flattens a menu into its texts and writes each separator as "—", so that a whole menu compares
// with one QStringList literal.
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return texts;
}

}  // namespace

class WorkstationTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test in the class and switches kit effects off for the whole run.
    void initTestCase() { kit::setEffectsEnabled(false); }

    // Each name must be found by controlNamed and must also be the control's accessible name; the
    // second half checks which panes show before and after ShowProjectPanes.
    void controlsHaveTheirNames() {
        Fixture f;
        for (const char* name : {"图片框1", "透明标签1", "透明标签2", "透明标签3", "自动完成变量狂", "待备份载体",
                                 "框左边", "框代码", "钮加载库", "钮卸载库", "支持库框", "框代码1", "状态信息",
                                 "框工作", "tools", "顶部背景", "框底部", "输出提示", "输出调试", "输出搜索",
                                 "工具箱模式", "程序", "编辑", "插入", "调试", "工具", "帮助", "调用栈", "变量",
                                 "监视", "调试控制台"}) {
            // A null result fails through QVERIFY2, with the missing name as the message.
            QWidget* c = test::controlNamed(f.w(), QString::fromUtf8(name));
            QVERIFY2(c, name);
            QCOMPARE(c->accessibleName(), QString::fromUtf8(name));
        }
        // The message-loop switch and the debug timer are found by object name and type, not
        // through controlNamed.
        QVERIFY(f.w()->findChild<MessageLoopSwitch*>(QStringLiteral("消息循环")));
        QVERIFY(f.w()->findChild<QTimer*>(QStringLiteral("调试检测")));
        QCOMPARE(f.w()->windowTitle(), QStringLiteral("工作站 - Quillmoor beta 2"));
        // Start page shown, project panes hidden.
        QVERIFY(test::controlNamed(f.w(), QStringLiteral("图片框1"))->isVisible());
        QVERIFY(!test::controlNamed(f.w(), QStringLiteral("框左边"))->isVisible());
        // Turning the project panes on hides the start picture "图片框1" and shows the four panes
        // checked below.
        f.w()->ShowProjectPanes(true);
        QVERIFY(!test::controlNamed(f.w(), QStringLiteral("图片框1"))->isVisible());
        for (const char* pane : {"框左边", "框工作", "框底部", "状态信息"})
            QVERIFY(test::controlNamed(f.w(), QString::fromUtf8(pane))->isVisible());
        QVERIFY(!f.w()->toolModeBox()->isVisible());  // it would sit on the left pane
        // No control answers to "菜单"; the menu bar is built from the separate buttons named in the
        // list above.
        QCOMPARE(test::controlNamed(f.w(), QStringLiteral("菜单")), nullptr);
        // Only header columns 0 and 2 of the search tree are checked; column 1 is left free.
        auto* search = f.w()->findChild<QTreeWidget*>(QStringLiteral("输出搜索"));
        QCOMPARE(search->headerItem()->text(0), QStringLiteral("文件名"));
        QCOMPARE(search->headerItem()->text(2), QStringLiteral("行代码"));
    }

    void layoutFollowsTheWindowSize() {
        Fixture f;
        Workstation* w = f.w();
        w->ShowProjectPanes(true);
        // A 300-pixel pane is added before the resize, so the width of pane 0 below is measured
        // with a second pane present.
        w->statusBar()->addPane(300);
        w->resize(1000, 700);
        auto geometry = [w](const char* name) { return test::controlNamed(w, QString::fromUtf8(name))->geometry(); };
        // At 1000 by 700 the work frame runs from x 223 to 983 and the bottom frame from y 550 to
        // 666; the status bar at 672 to 692 leaves 8 pixels below it and 8 on each side, as its
        // width of 984 shows.
        QCOMPARE(geometry("框工作"), QRect(223, 72, 760, 470));
        QCOMPARE(geometry("框底部"), QRect(224, 550, 760, 116));
        QCOMPARE(geometry("框左边").height(), 596);
        QCOMPARE(geometry("框代码").height(), 558);
        QCOMPARE(geometry("支持库框").height(), 520);
        QCOMPARE(geometry("状态信息"), QRect(8, 672, 984, 20));
        QCOMPARE(w->statusBar()->paneWidth(0), 784);
        QCOMPARE(geometry("tools").left(), 8);
        QCOMPARE(geometry("tools").width(), 984);
        QCOMPARE(geometry("顶部背景").width(), 980);
        // Integer division centres the start picture: x (1000 - 519) / 2 = 240, y (700 - 168) / 2
        // = 266.
        QCOMPARE(geometry("图片框1").topLeft(), QPoint((1000 - 519) / 2, (700 - 168) / 2));
        QCOMPARE(geometry("输出提示").width(), 746);
        QCOMPARE(geometry("输出调试").width(), 746);
        QCOMPARE(geometry("输出搜索").width(), 746);
        QCOMPARE(geometry("框代码1"), QRect(8, 32, 188, 552));
    }

    // Each history value lists paths, each ended by "$", and items are menu 1's three history
    // slots: empty slots read "...", and a fourth path gets no slot.
    void menus_data() {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("none") << "" << QStringList{"...", "...", "..."};
        QTest::newRow("two") << "/home/a/游戏$/home/b$" << QStringList{"/home/a/游戏", "/home/b", "..."};
        QTest::newRow("three") << "/a$/b$/c$/d$" << QStringList{"/a", "/b", "/c"};
    }

    void menus() {
        QFETCH(QString, history);
        QFETCH(QStringList, items);
        // The "none" row passes an empty config, so there is no 历史 key at all rather than an empty
        // one.
        Fixture f(history.isEmpty() ? "" : "历史=" + history.toStdString() + "\r\n");
        // Four fixed items, a separator, three history slots, a separator and 退出 make ten actions,
        // so 退出 sits at index 9.
        QStringList expected{"新建工程…", "打开工程", "打开例程", "关闭工程", "—"};
        expected << items << "—" << "退出";
        QCOMPARE(menuTexts(f.w()->menu(1)), expected);
        // The edit menu texts carry their keys in brackets, padded with spaces, and with a space
        // after each "+".
        QCOMPARE(menuTexts(f.w()->menu(2)),
                 (QStringList{"撤销      (Ctrl+ Z)", "重做      (Ctrl+ Y)", "—", "剪切      (Ctrl+ X)",
                              "复制      (Ctrl+ C)", "粘贴      (Ctrl+ V)", "查找替换  (Ctrl+ F)", "—",
                              "注释选中  (Ctrl+ K)", "取消注释  (Ctrl+ M)", "—", "在文件中查找  (Ctrl+ Shift+ F)", "—",
                              "切换断点  (F9)", "—", "粘贴为方言", "转换为 Lua 另存…"}));
        QCOMPARE(menuTexts(f.w()->menu(3)),
                 (QStringList{"局部变量  (Ctrl+ L)", "对象成员", "函数体", "—", "当前时间"}));
        // The tools menu holds the same six tools, in the same order, as the toolbox's buttons.
        QCOMPARE(menuTexts(f.w()->menu(4)),
                 (QStringList{"支持库查看", "批量更名", "屏幕取色", "图片切割", "图片格式转换", "粒子编辑器"}));
        QCOMPARE(menuTexts(f.w()->menu(5)), (QStringList{"在线文档", "关于QMR"}));
        QCOMPARE(menuTexts(f.w()->menu(6)), (QStringList{"重命名", "关闭页面"}));
    }

    void particleEditorItemIsDisabledWhileNotInstalled() {
        Fixture f;
        QMenu* tools = f.w()->menu(4);
        // Tool tips must be visible in this menu, or the reason on the disabled particle-editor
        // item would never be seen.
        QVERIFY(tools->toolTipsVisible());
        QAction* item = tools->actions().at(5);
        QCOMPARE(item->text(), QStringLiteral("粒子编辑器"));
        // The item's state changes only when aboutToShow fires, so the test emits it instead of
        // opening the menu; a file written without emitting again leaves the item as it was.
        emit tools->aboutToShow();
        QVERIFY(!item->isEnabled());
        QCOMPARE(item->toolTip(), QStringLiteral("未安装粒子编辑器"));
        // An executable script named VOX in the fixture folder counts as installed; owner_all
        // gives the owner execute rights.
        f.folder.write("VOX", "#!/bin/sh\n");
        std::filesystem::permissions(f.folder.file("VOX"), std::filesystem::perms::owner_all);
        emit tools->aboutToShow();
        QVERIFY(item->isEnabled());
        // A QAction without a tool tip of its own reports its text, so tip equal to text shows
        // that the "未安装" reason was removed.
        QCOMPARE(item->toolTip(), item->text());  // no tip of its own
    }

    void menuItemsRunTheirCommands() {
        Fixture f("历史=/x$/y$\r\n");
        QStringList ran;
        auto& c = f.program->commands();
        // The history handler gets the item's number; triggering historyItem(2) must record
        // "history 2".
        c[CommandId::OpenHistoryProject] = [&](int n) { ran << QStringLiteral("history %1").arg(n); };
        c[CommandId::ClosePage] = [&] { ran << QStringLiteral("close page"); };
        // A null handler leaves the command without a handler, and the next aboutToShow disables
        // its item.
        c[CommandId::OpenLibraryViewer] = nullptr;
        emit f.w()->menu(4)->aboutToShow();
        QAction* viewer = f.w()->menu(4)->actions().at(0);
        QVERIFY(!viewer->isEnabled());  // no handler: shown disabled, does nothing
        // Triggering the disabled item records nothing; the final compare shows this, as it holds
        // only one "viewer", after "history 2".
        viewer->trigger();
        c[CommandId::OpenLibraryViewer] = [&] { ran << QStringLiteral("viewer"); };
        emit f.w()->menu(4)->aboutToShow();  // a menu looks again each time it opens
        QVERIFY(viewer->isEnabled());
        f.w()->historyItem(2)->trigger();
        viewer->trigger();
        // Item 1 of menu 6 is 关闭页面, wired to ClosePage.
        f.w()->menu(6)->actions().at(1)->trigger();
        QCOMPARE(ran, (QStringList{"history 2", "viewer", "close page"}));
        // The menu-bar button opens its menu when pressed, and is not left drawn
        // pressed once the menu has closed.
        auto* button = f.w()->findChild<kit::KitButton*>(QStringLiteral("帮助"));
        // The help button sits at x 520 in the row of menu-bar buttons, 8 pixels from the top.
        QCOMPARE(button->geometry(), QRect(520, 8, 44, 24));
        QTest::mousePress(button, Qt::LeftButton);
        // The menu opens through the event loop, so the check polls with QTRY_VERIFY.
        QTRY_VERIFY(f.w()->menu(5)->isVisible());
        f.w()->menu(5)->hide();
        // The release went to the menu, so nothing else will lift the button.
        QVERIFY(!button->isDown());
        QTest::mouseRelease(button, Qt::LeftButton);
        // "退出" closes the window, asking first.
        int asked = 0;
        // The close query returns false, so the window refuses to close; the counter shows that 退出
        // went through the query.
        c.QueryCloseWorkstation = [&] {
            ++asked;
            return false;
        };
        // Index 9 is 退出: four items, a separator, three history slots and a separator come before
        // it.
        f.w()->menu(1)->actions().at(9)->trigger();
        QCOMPARE(asked, 1);
    }

    void toolbar() {
        Fixture f;
        // The toolbar has 18 slots, and a null entry marks a separator slot; the others are the
        // expected tool tips.
        const char* tips[18] = {"新建文档", "打开文档", "保存当前脚本 Ctrl+S", "保存工程", "打开工程目录", nullptr,
                                "减少缩进", "增加缩进", nullptr, "查找", "上标签", "下标签", nullptr,
                                "调试运行 F5", "停止调试 F6", "编译 F7", nullptr, "自动换行"};
        for (int i = 0; i < 18; ++i) {
            QAction* a = f.w()->toolbarAction(i);
            QVERIFY(a);
            QCOMPARE(a->isSeparator(), tips[i] == nullptr);
            if (!tips[i]) continue;
            QCOMPARE(a->toolTip(), QString::fromUtf8(tips[i]));
            // Stop (slot 14) starts disabled because nothing runs; every other button is enabled
            // exactly when its command has a handler.
            QCOMPARE(a->isEnabled(), i != 14 && f.program->commands().has(toolbarCommand(i)->id));
            // Buttons show icons only: the text is empty and the icon is set.
            QVERIFY(a->text().isEmpty());
            QVERIFY(!a->icon().isNull());
        }
        QVERIFY(f.w()->toolbarAction(17)->isCheckable());
        QVERIFY(!f.w()->toolbarAction(17)->isChecked());
        QStringList ran;
        auto& c = f.program->commands();
        c[CommandId::IndentLine] = [&] { ran << "indent"; };
        c[CommandId::OutdentLine] = [&] { ran << "outdent"; };
        c[CommandId::StartDebug] = [&] { ran << "debug"; };
        // Word wrap is checkable, so its handler gets the new state; a trigger from unchecked
        // passes true.
        c[CommandId::SetWordWrap] = [&](bool on) { ran << (on ? "wrap on" : "wrap off"); };
        // Publish gets a handler but slot 15 is never triggered, so "publish" must not show up in
        // ran.
        c[CommandId::PublishCommand] = [&] { ran << "publish"; };
        // Handlers set after start take effect on the toolbar only once refreshCommands has run.
        f.w()->refreshCommands();
        f.w()->toolbarAction(6)->trigger();
        f.w()->toolbarAction(7)->trigger();
        f.w()->toolbarAction(13)->trigger();
        f.w()->toolbarAction(17)->trigger();
        QCOMPARE(ran, (QStringList{"indent", "outdent", "debug", "wrap on"}));
        // While running, debug and compile are disabled and stop is enabled; setRunning(false)
        // reverses all three.
        f.w()->setRunning(true);
        QVERIFY(!f.w()->toolbarAction(13)->isEnabled());
        QVERIFY(f.w()->toolbarAction(14)->isEnabled());
        QVERIFY(!f.w()->toolbarAction(15)->isEnabled());
        f.w()->setRunning(false);
        QVERIFY(f.w()->toolbarAction(13)->isEnabled());
        QVERIFY(!f.w()->toolbarAction(14)->isEnabled());
        QVERIFY(f.w()->toolbarAction(15)->isEnabled());

        // A program started with 自动换行=1 shows the wrap button checked from the start.
        Fixture wrapped("自动换行=1\r\n");
        QVERIFY(wrapped.w()->toolbarAction(17)->isChecked());
    }

    void toolModeBox_data() {
        QTest::addColumn<QString>("config");
        // The workstation runs for every stored mode but "1": the box shows it unticked.
        QTest::newRow("absent") << "";
        QTest::newRow("0") << "工具模式=0\r\n";
        QTest::newRow("2") << "工具模式=2\r\n";
    }

    void toolModeBox() {
        QFETCH(QString, config);
        Fixture f(config.toStdString());
        kit::KitCheckBox* box = f.w()->toolModeBox();
        // The workstation's box sits at y 80, with no project open.
        QCOMPARE(box->geometry(), QRect(12, 80, 100, 24));
        QVERIFY(!box->isChecked());
        // The first click stores "1" whatever was stored before, "2" included; the second stores
        // "0", not the old value.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(f.config(config::ToolMode), std::string("1"));
        QVERIFY(box->isChecked());
        QCOMPARE(f.lastMessage(), QStringLiteral("下次启动时生效"));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconInformation));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(f.config(config::ToolMode), std::string("0"));
        QVERIFY(!box->isChecked());
        // Each click brings exactly one notice, so the two clicks give two messages.
        QCOMPARE(f.dialogs.messages.size(), size_t(2));
        QCOMPARE(f.lastMessage(), QStringLiteral("下次启动时生效"));
        // The workstation is still what runs now.
        QVERIFY(f.program->workstation() && !f.program->toolbox());
    }

    void aToolModeThatCannotBeStoredIsSaid_data() {
        QTest::addColumn<QString>("config");
        // checkedAfter is the box state expected once the write has failed.
        QTest::addColumn<bool>("checkedAfter");  // the mode that stays: "0" or absent, not the toolbox
        QTest::newRow("absent") << "" << false;
        QTest::newRow("0") << "工具模式=0\r\n" << false;
    }

    void aToolModeThatCannotBeStoredIsSaid() {
        QFETCH(QString, config);
        QFETCH(bool, checkedAfter);
        Fixture f(config.toStdString());
        // The in-memory mode before the failed write; it must come out unchanged.
        const std::string before = f.state.settings.toolMode;
        // A folder in the place of "Config.ini" cannot be written, not even by root.
        std::filesystem::remove(f.state.configPath());
        std::filesystem::create_directory(f.state.configPath());
        kit::KitCheckBox* box = f.w()->toolModeBox();
        QTest::mouseClick(box, Qt::LeftButton);
        // One error message names the config path and says the workstation mode stays.
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconError));
        QVERIFY2(f.lastMessage().contains(QStringLiteral("未能保存")) &&
                     f.lastMessage().contains(QString::fromStdString(f.state.configPath())) &&
                     f.lastMessage().contains(QStringLiteral("下次启动仍是工作站模式")),
                 qPrintable(f.lastMessage()));
        // Neither the in-memory setting nor the box keeps the change the click attempted.
        QCOMPARE(f.state.settings.toolMode, before);
        QCOMPARE(box->isChecked(), checkedAfter);  // the box shows the mode that stays
    }

    void shortcutsReachTheWorkstationFromTheEditor() {
        Fixture f;
        Workstation* w = f.w();
        w->ShowProjectPanes(true);
        // A QsciScintilla on the first work-tab page gives the key presses an editor widget to
        // start from.
        auto* editor = new QsciScintilla(w->workTab()->page(0));
        editor->setGeometry(6, 26, 400, 200);
        editor->show();
        // The window is made active and the editor focused so that key clicks arrive as a user's
        // would.
        QApplication::setActiveWindow(w);
        editor->setFocus();
        QStringList ran;
        auto& c = f.program->commands();
        // Each handler records its name; names are string literals, so the captured pointers stay
        // valid.
        auto record = [&ran](const char* name) { return [&ran, name] { ran << QString::fromUtf8(name); }; };
        c[CommandId::SavePage] = record("SavePage");
        c[CommandId::SaveAllPages] = record("SaveAllPages");
        c[CommandId::CommentSelection] = record("CommentSelection");
        c[CommandId::UncommentSelection] = record("UncommentSelection");
        c[CommandId::OutdentLine] = record("OutdentLine");
        c[CommandId::IndentLine] = record("IndentLine");
        c[CommandId::OpenFindWindow] = record("OpenFindWindow");
        c[CommandId::InsertLocal] = record("InsertLocal");
        c[CommandId::StartDebug] = record("StartDebug");
        c[CommandId::StopRun] = record("StopRun");
        c[CommandId::PublishCommand] = record("PublishCommand");

        // Unregistered: the keys go to the editor.
        QTest::keyClick(editor, Qt::Key_F5);
        QVERIFY(ran.isEmpty());

        w->RegisterShortcuts();
        editor->setText(QStringLiteral("第一行\n第二行"));
        struct Key { Qt::Key key; Qt::KeyboardModifiers modifiers; };
        // The keys follow the order of the expected list below, one handler per key.
        const Key keys[] = {{Qt::Key_S, Qt::ControlModifier}, {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
                            {Qt::Key_K, Qt::ControlModifier}, {Qt::Key_M, Qt::ControlModifier},
                            {Qt::Key_Comma, Qt::ControlModifier}, {Qt::Key_Period, Qt::ControlModifier},
                            {Qt::Key_F, Qt::ControlModifier}, {Qt::Key_L, Qt::ControlModifier},
                            {Qt::Key_F5, Qt::NoModifier}, {Qt::Key_F6, Qt::NoModifier}, {Qt::Key_F7, Qt::NoModifier}};
        for (const Key& k : keys) QTest::keyClick(editor, k.key, k.modifiers);
        QCOMPARE(ran, (QStringList{"SavePage", "SaveAllPages", "CommentSelection", "UncommentSelection",
                                   "OutdentLine", "IndentLine", "OpenFindWindow", "InsertLocal", "StartDebug",
                                   "StopRun", "PublishCommand"}));
        // Ctrl+L is the editor's own "cut line" too; the editor must not have seen it.
        QCOMPARE(editor->text(), QStringLiteral("第一行\n第二行"));
        // Ordinary typing still reaches the editor.
        editor->clear();
        // Plain letters are not taken, so typing still reaches the editor.
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QCOMPARE(editor->text(), QStringLiteral("ab"));

        // A key another program holds is skipped without taking an identifier.
        w->UnregisterShortcuts();
        // The availability check reports F6 as taken, so RegisterShortcuts skips it and F6 reaches
        // no command.
        w->setShortcutAvailability([](std::string_view keys) { return keys != "F6"; });
        w->RegisterShortcuts();
        ran.clear();
        QTest::keyClick(editor, Qt::Key_F6);
        QTest::keyClick(editor, Qt::Key_F7);
        QCOMPARE(ran, QStringList{"PublishCommand"});
        // F7 keeps a valid identifier despite the skipped F6, and that identifier maps back to its
        // command.
        QVERIFY(w->shortcuts().commandForId(11) == CommandId::PublishCommand);
    }

    void closingAsksFirst() {
        Fixture f;
        bool allow = false;
        int asked = 0;
        f.program->commands().QueryCloseWorkstation = [&] {
            ++asked;
            return allow;
        };
        QPointer<Workstation> w = f.w();
        // close() returns false while the query refuses, and the window stays alive.
        QVERIFY(!w->close());
        QCOMPARE(asked, 1);
        QVERIFY(w);
        allow = true;
        QVERIFY(w->close());
        // An allowed close deletes the window through deferred deletion; flushing DeferredDelete
        // nulls the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
    }

    void everyCommandHasAHandlerOrIsShownDisabled() {
        Fixture f;
        Workstation* w = f.w();
        // Every command is built; two handlers taken away stand for commands still to come,
        // one with a key and one with a toolbar button.
        f.program->commands()[CommandId::OpenFindInFiles] = nullptr;
        f.program->commands()[CommandId::OpenProjectFolder] = nullptr;
        // The handlers were removed after start, so a refresh is needed before menus and toolbar
        // show them disabled.
        w->refreshCommands();
        const WorkstationCommands& c = f.program->commands();
        w->RegisterShortcuts();
        int bound = 0, unbound = 0;
        for (const CommandRow& row : CommandTable) {
            const QString name = QString::number(static_cast<int>(row.id));
            const bool has = c.has(row.id);
            (has ? bound : unbound)++;
            // A menu of 0 means the row has no menu item.
            if (row.menu != 0) {
                // A handler whose program is missing (the particle editor) is shown disabled too.
                QCOMPARE(menuItem(w, row)->isEnabled(),
                         has && c.whyUnavailable(row.id).empty() && appliesDuring(row.during, false, false));
                // History items take their text from the stored history, not from the table, so
                // that row skips the text check.
                if (row.id != CommandId::OpenHistoryProject)
                    QCOMPARE(menuItem(w, row)->text(), QString::fromStdString(menuText(row)));
            }
            // A negative toolbarSlot means the row has no toolbar button.
            if (row.toolbarSlot >= 0)
                QCOMPARE(w->toolbarAction(row.toolbarSlot)->isEnabled(), has && appliesDuring(row.during, false, false));
            // A key whose command has no handler is not taken.
            if (registersKey(row))
                QVERIFY2(w->shortcuts().commandFor(row.keys) == (has ? std::optional(row.id) : std::nullopt),
                         qPrintable(name));
            // The table writes each key as Qt does, so that a key press finds it.
            if (!row.keys.empty()) {
                // Parsing the key text and writing it out again in PortableText must give the same
                // string, for example "Ctrl+Shift+F".
                const QString keys = text(row.keys);
                QCOMPARE(QKeySequence::fromString(keys, QKeySequence::PortableText).toString(QKeySequence::PortableText),
                         keys);
            }
        }
        // Both kinds exist today, so the walk has looked at each.
        QVERIFY(bound > 0 && unbound > 0);

        // Pressing a disabled item does nothing.
        menuItem(w, *findCommand(CommandId::OpenFindInFiles))->trigger();
        // Triggering the item of a removed handler shows no message and runs nothing.
        QVERIFY(f.dialogs.messages.empty());
    }

    void theEditorsOwnCommandsWorkOnTheCurrentPage() {
        ProjectFixture f;
        auto& c = f.program->commands();
        EditorControl* editor = f.editor();
        QVERIFY(editor);
        // Copy puts the decoded script on the clipboard, \r\n line ends included; cut, undo, redo
        // and paste then act on the same editor.
        editor->selectAll();
        c[CommandId::CopySelection]();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("函数 入口()\r\n结束\r\n"));
        c[CommandId::CutSelection]();
        QCOMPARE(editor->text(), QString());
        c[CommandId::UndoEdit]();
        QCOMPARE(editor->text(), QStringLiteral("函数 入口()\r\n结束\r\n"));
        c[CommandId::RedoEdit]();
        QCOMPARE(editor->text(), QString());
        QApplication::clipboard()->setText(QStringLiteral("局部 甲 = 1"));
        c[CommandId::PasteClipboard]();
        QCOMPARE(editor->text(), QStringLiteral("局部 甲 = 1"));
        // Without a project they do nothing.
        f.program->projects().CloseProject();
        c[CommandId::PasteClipboard]();
        c[CommandId::UndoEdit]();
    }

    void statusBarFollowsTheCurrentPage() {
        ProjectFixture f;
        kit::StatusBar* bar = f.w()->statusBar();
        auto status = [bar] { return QStringList{bar->paneText(1), bar->paneText(2), bar->paneText(3)}; };
        f.editor()->setCursorPosition(1, 2);
        // The editor reports through its own signal, so the first check polls.
        QTRY_COMPARE(status(), (QStringList{"2", "2", "3"}));  // the editor's own report
        // Switching pages reports the new page's caret at once, before any edit.
        f.program->pages().NewDocument();
        QCOMPARE(f.w()->workTab()->currentIndex(), 1);
        QCOMPARE(status(), (QStringList{"1", "0", "1"}));
        f.w()->workTab()->setCurrentIndex(0);
        QCOMPARE(status(), (QStringList{"2", "2", "3"}));
    }

    void shortcutsFollowTheFocus() {
        ProjectFixture f;
        Workstation* w = f.w();
        QApplication::setActiveWindow(w);
        f.editor()->setFocus();
        // With a project open the message-loop timer runs, and a focused editor holds the
        // shortcuts.
        QVERIFY(w->messageLoopTimer()->isActive());
        QVERIFY(w->shortcuts().registered());
        // Another window takes the focus: the keys are given back at once, without a timer.
        QLineEdit other;
        other.show();
        QApplication::setActiveWindow(&other);
        other.setFocus();
        // Registration follows focus at once, so a plain check after setFocus is enough.
        QVERIFY(!w->shortcuts().registered());
        QApplication::setActiveWindow(w);
        f.editor()->setFocus();
        QVERIFY(w->shortcuts().registered());
        // With the project closed the switch is off and focus changes do nothing.
        f.program->projects().CloseProject();
        // Closing the project stops the timer; after that, focus changes never register the keys
        // again.
        QVERIFY(!w->messageLoopTimer()->isActive());
        QApplication::setActiveWindow(&other);
        other.setFocus();
        QApplication::setActiveWindow(w);
        w->setFocus();
        QVERIFY(!w->shortcuts().registered());
    }

    void minimumSizeKeepsTheMenuBarClearOfTheCaptionButtons() {
        Fixture f;
        Workstation* w = f.w();
        w->ShowProjectPanes(true);
        w->resize(600, 400);
        // A resize below the minimum leaves the window at kMinimumWidth by kMinimumHeight.
        QCOMPARE(w->size(), QSize(Workstation::kMinimumWidth, Workstation::kMinimumHeight));
        const QRect inside = w->rect();
        for (const char* name : {"程序", "编辑", "插入", "调试", "工具", "帮助"}) {
            const QRect button = test::controlNamed(w, QString::fromUtf8(name))->geometry();
            QVERIFY(inside.contains(button));
            // Every menu-bar button must stay clear of all five caption buttons, the two custom
            // ones included.
            for (int flag : {kit::kCaptionButton256, kit::kCaptionButton64, kit::kCaptionMinimise,
                             kit::kCaptionMaximise, kit::kCaptionClose})
                QVERIFY2(!button.intersects(w->captionButton(flag)->geometry()), name);
        }
        for (const char* name : {"状态信息", "框底部", "框工作", "tools", "框左边"})
            QVERIFY2(inside.contains(test::controlNamed(w, QString::fromUtf8(name))->geometry()), name);
        QVERIFY(!test::controlNamed(w, QStringLiteral("框左边"))->geometry().intersects(
            test::controlNamed(w, QStringLiteral("状态信息"))->geometry()));
        // Each page's tree lies wholly inside its page, its lower border in sight.
        for (const char* name : {"框代码", "支持库框", "框代码1"}) {
            const QWidget* tree = test::controlNamed(w, QString::fromUtf8(name));
            // Each tree must fit inside its parent page's rectangle, so the lower border shows.
            QVERIFY2(tree->parentWidget()->rect().contains(tree->geometry()), name);
        }
        QVERIFY(!test::controlNamed(w, QStringLiteral("框底部"))->geometry().intersects(
            test::controlNamed(w, QStringLiteral("状态信息"))->geometry()));
    }

    void openingTheProjectFolderSaysWhenTheDesktopCannot() {
        ProjectFixture f;
        f.program->commands()[CommandId::OpenProjectFolder]();
        QCOMPARE(f.dialogs.openedUrls, std::vector<std::string>{"file://" + f.project});
        QVERIFY(f.dialogs.messages.empty());
        // With URL opening reported as failing, the command shows an error that names the folder.
        f.dialogs.urlOpens = false;
        f.program->commands()[CommandId::OpenProjectFolder]();
        QCOMPARE(f.lastMessage(), QString::fromStdString("桌面无法打开工程目录：\r\n" + f.project));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconError));
        // Without a project there is no folder to open.
        f.program->projects().CloseProject();
        f.program->commands()[CommandId::OpenProjectFolder]();
        // openedUrls also records the failed attempt, so a count of two shows that the call
        // without a project tried nothing.
        QCOMPARE(f.dialogs.openedUrls.size(), size_t(2));
    }

    void captionButtons() {
        Fixture f;
        QVERIFY(f.w()->captionButton(kit::kCaptionButton256));
        QVERIFY(f.w()->captionButton(kit::kCaptionButton64));
        QVERIFY(f.w()->captionButton(kit::kCaptionClose));
        QVERIFY(f.w()->captionButton(kit::kCaptionMaximise));
        QVERIFY(f.w()->captionButton(kit::kCaptionMinimise));
        // 64 has no command; 256 opens the settings dialog once.
        f.w()->captionButton(kit::kCaptionButton64)->click();
        QVERIFY(!f.program->dialogs().settingsWindow());
        f.w()->captionButton(kit::kCaptionButton256)->click();
        QPointer<kit::KitWindow> first = f.program->dialogs().settingsWindow();
        QVERIFY(first);
        f.w()->captionButton(kit::kCaptionButton256)->click();
        // A second click returns the same window instead of opening another.
        QCOMPARE(f.program->dialogs().settingsWindow(), first.data());
        first->close();
        // A closed settings window is deleted on the deferred delete, and the next click opens a
        // new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        f.w()->captionButton(kit::kCaptionButton256)->click();
        QVERIFY(f.program->dialogs().settingsWindow());
    }
};

QTEST_MAIN(WorkstationTest)
#include "WorkstationTest.moc"
