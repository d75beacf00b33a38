// The find in files window: hits streamed into "输出搜索" and opened, replacing with a preview, undoing it all.
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/Program.h"
#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "search/FindInFilesWindow.h"
#include "shared/Codec.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

using Sci = QsciScintillaBase;

const std::string kMain = "函数 入口()\r\n  局部 分数 = 0\r\n  分数 = 分数 + 1\r\n结束\r\n";
const std::string kUi = "-- 界面\n分数板 = {}\n显示(分数)\n";

/// A started program with a project of a GBK entry script, a UTF-8 script in a
/// sub-folder and a file that is not text.
struct Fixture : test::ProgramFixture {
    // The project file and entry script are written as GBK; data.lua is "分数" in UTF-8, six bytes,
    // plus two NULs, eight bytes in all, so it reads as not text.
    explicit Fixture(bool openProject = true) {
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        folder.write("p/main.lua", utf8ToGbk(kMain));
        folder.write("p/ui/panel.lua", kUi);
        folder.write("p/data.lua", std::string("分数\0\0", 8));
        // With openProject false no project is open, which the window's command has to refuse.
        if (openProject) program->projects().OpenProject(folder.file("p"));
    }
    FindInFilesWindow* window() { return program->findInFilesWindow(); }
    template <typename T>
    T* control(const char* name) {
        // Returns nullptr when no window exists instead of searching a missing window.
        return window() ? window()->findChild<T*>(QString::fromUtf8(name)) : nullptr;
    }
    // The bottom pane's results list belongs to the workstation w(), not to the find window.
    QTreeWidget* results() { return w()->findChild<QTreeWidget*>(QStringLiteral("输出搜索")); }
    void open(const QString& text, const QString& replacement = QString()) {
        // The command runs only when no window is open, so later calls reuse the window and only
        // refill both fields; an empty replacement clears an earlier one.
        if (!window()) program->commands()[CommandId::OpenFindInFiles]();
        control<QLineEdit>("查找内容")->setText(text);
        control<QLineEdit>("替换内容")->setText(replacement);
    }
    void click(const char* button) { QTest::mouseClick(control<kit::KitButton>(button), Qt::LeftButton); }
    /// Clicks `button` and waits for the search it starts to end.
    void run(const char* button) {
        click(button);
        // The search runs while the event loop turns, so the wait polls searching() for up to 20
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!window()->searching(), 20000);
        // Events still queued when the search ends are handled before the lists are read.
        QCoreApplication::processEvents();
    }
    // Joins each top-level row's cells with "|", so a row reads as file, line and code, plus the
    // replacement in the preview.
    QStringList rows(QTreeWidget* list) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c) cells << row->text(c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // The statistic is read from the label's accessible description.
    QString count() { return control<QLabel>("查找统计")->accessibleDescription(); }
    /// The window's own list: each file's heading, then its hits' line and code.
    QStringList grouped() {
        QStringList out;
        QTreeWidget* list = control<QTreeWidget>("查找结果列表");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* file = list->topLevelItem(i);
            out << file->text(0);
            // Hits under a file heading are indented by two spaces and show columns 1 and 2.
            for (int j = 0; j < file->childCount(); ++j)
                out << QStringLiteral("  ") + file->child(j)->text(1) + QLatin1Char('|') + file->child(j)->text(2);
        }
        return out;
    }
    std::string selectedText() {
        EditorControl* e = program->pages().currentEditor();
        const long from = e->SendScintilla(Sci::SCI_GETSELECTIONSTART), to = e->SendScintilla(Sci::SCI_GETSELECTIONEND);
        // Selection positions are byte offsets into the UTF-8 document, and toStdString yields the
        // same UTF-8 bytes, so substr cuts out exactly the selected text.
        return e->text().toStdString().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
    int currentLine() {
        EditorControl* e = program->pages().currentEditor();
        // Turns the caret position into its line and reports it one-based.
        return static_cast<int>(e->SendScintilla(Sci::SCI_LINEFROMPOSITION, e->SendScintilla(Sci::SCI_GETCURRENTPOS))) + 1;
    }
};

}  // namespace

class FindInFilesWindowTest : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs once before every other slot, so effects stay off for all of them.
    void initTestCase() { kit::setEffectsEnabled(false); }

    void theWindowAndItsCommand() {
        // This fixture has no project open, so the command opens no window and shows a message
        // instead.
        Fixture closed(false);
        closed.program->commands()[CommandId::OpenFindInFiles]();
        QVERIFY(!closed.window());
        QCOMPARE(closed.lastMessage(), QStringLiteral("请先打开一个工程，再在文件中查找。"));

        Fixture f;
        f.w()->RegisterShortcuts();
        EditorControl* editor = f.program->pages().currentEditor();
        // "函数" is six UTF-8 bytes and the space one more, so bytes 7 to 13 hold "入口".
        editor->SendScintilla(Sci::SCI_SETSEL, 7UL, 13L);  // "入口"
        // The Ctrl+Shift+F shortcut, registered just above, opens the window with the editor's
        // selection as the text to find.
        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        FindInFilesWindow* w = f.window();
        QVERIFY(w);
        QCOMPARE(f.control<QLineEdit>("查找内容")->text(), QStringLiteral("入口"));
        // Ready to type over: the find field has the focus, its text selected.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.control<QLineEdit>("查找内容")));
        QCOMPARE(f.control<QLineEdit>("查找内容")->selectedText(), QStringLiteral("入口"));
        // Clear of the bottom pane, where the hits are listed.
        const QWidget* pane = f.w()->bottomTab();
        // In global coordinates the window's bottom edge lies above the top of the bottom pane.
        QVERIFY(w->frameGeometry().bottom() < pane->mapToGlobal(QPoint(0, 0)).y());
        QCOMPARE(w->windowTitle(), QStringLiteral("在文件中查找 - Quillmoor beta 2"));
        for (const char* name : {"查找内容", "替换内容"}) QVERIFY(f.control<QLineEdit>(name));
        for (const char* name : {"查找", "取消", "替换预览", "执行替换", "撤销全部替换"}) {
            QVERIFY2(f.control<kit::KitButton>(name), name);
            // Each button's accessible name equals its object name.
            QCOMPARE(f.control<kit::KitButton>(name)->accessibleName(), QString::fromUtf8(name));
        }
        for (const char* name : {"全文本匹配", "区分大小写", "正则表达式"}) QVERIFY2(f.control<kit::KitCheckBox>(name), name);
        QVERIFY(f.control<QRadioButton>("工程脚本")->isChecked());
        QVERIFY(f.control<QRadioButton>("工程中所有文本文件"));
        QVERIFY(f.control<QTreeWidget>("替换预览列表"));
        // Cancel is off while no search runs.
        QVERIFY(!f.control<kit::KitButton>("取消")->isEnabled());
        // Opened a second time: the same window.
        f.program->commands()[CommandId::OpenFindInFiles]();
        QCOMPARE(f.window(), w);
        // The window searches the open project: it goes when the project closes.
        f.program->commands()[CommandId::CloseProject]();
        QVERIFY(!f.window());
    }

    void hitsStreamIntoTheListAndOpenWithTheMatchSelected() {
        Fixture f;
        // Page 0 is shown first, so the switch to page 2 shows that the search itself brought the
        // results page forward.
        f.w()->bottomTab()->setCurrentIndex(0);
        f.open(QStringLiteral("分数"));
        // Whole-word matching leaves out "分数板".
        f.control<kit::KitCheckBox>("全文本匹配")->setChecked(true);
        f.run("查找");
        QCOMPARE(f.w()->bottomTab()->currentIndex(), 2);
        // GBK and UTF-8 files in path order, the file that is not text passed over,
        // "分数板" not a whole word.
        QCOMPARE(f.rows(f.results()), (QStringList{"main.lua|2|局部 分数 = 0", "main.lua|3|分数 = 分数 + 1",
                                                     "main.lua|3|分数 = 分数 + 1", "ui/panel.lua|3|显示(分数)"}));
        // Two files were searched: data.lua is not text, and Project.qmp falls outside the default
        // scope of project scripts.
        QCOMPARE(f.count(), QStringLiteral("找到 4 处，在 2 个文件中（共查找 2 个文件）"));

        // A double click opens the script with the match selected.
        QTreeWidget* list = f.results();
        // The larger window gives the list room, so the last row can be scrolled into view and
        // clicked.
        f.w()->resize(1000, 700);
        QTreeWidgetItem* last = list->topLevelItem(3);
        list->scrollToItem(last);
        const QPoint at = list->visualItemRect(last).center();
        // The press of a double click's first half, then the double click itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // The first click of a double click only selects, so the page shown stays the first one.
        QCOMPARE(f.program->pages().currentIndex(), 0);  // a single click opens nothing
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.program->pages().page(f.program->pages().currentIndex())->path, f.folder.file("p/ui/panel.lua"));
        QCOMPARE(f.currentLine(), 3);
        QCOMPARE(f.selectedText(), std::string("分数"));
        // Enter on the second hit of a line selects that one.
        list->setCurrentItem(list->topLevelItem(2));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(f.program->pages().page(f.program->pages().currentIndex())->path, f.folder.file("p/main.lua"));
        EditorControl* e = f.program->pages().currentEditor();
        const long lineStart = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2UL);
        // The selection starts after "  分数 = ", 2 + 6 + 3 = 11 bytes into line index 2, i.e. the
        // third line, which is the second occurrence on that line.
        QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART) - lineStart, long(std::string("  分数 = ").size()));
        QCOMPARE(f.selectedText(), std::string("分数"));
    }

    void theWindowListsTheHitsByFileAndTheBottomPaneShowsThem() {
        Fixture f;
        f.w()->resize(1000, 700);
        // The work tab's height is taken before any search, to show later how much the bottom pane
        // took from it.
        const int workHeight = f.w()->workTab()->height();
        f.open(QStringLiteral("分数"));
        f.control<kit::KitCheckBox>("全文本匹配")->setChecked(true);
        f.run("查找");
        // Each file heading carries its hit count, followed by its hits as line and code.
        QCOMPARE(f.grouped(), (QStringList{"main.lua（3 处）", "  2|局部 分数 = 0", "  3|分数 = 分数 + 1",
                                           "  3|分数 = 分数 + 1", "ui/panel.lua（1 处）", "  3|显示(分数)"}));
        QVERIFY(f.control<QTreeWidget>("查找结果列表")->isVisibleTo(f.window()));
        QCOMPARE(f.control<QTreeWidget>("查找结果列表")->accessibleName(), QStringLiteral("查找结果列表"));
        // The bottom pane shows its page "搜索结果" with room for eight rows, taken from the work tab.
        QCOMPARE(f.w()->bottomTab()->currentIndex(), 2);
        QTreeWidget* bottom = f.results();
        // The first row's height is the unit for how many rows the pane must show.
        const int rowHeight = bottom->visualItemRect(bottom->topLevelItem(0)).height();
        QVERIFY2(bottom->viewport()->height() >= Workstation::kSearchRowsShown * rowHeight,
                 qPrintable(QStringLiteral("%1 < 8 x %2").arg(bottom->viewport()->height()).arg(rowHeight)));
        QVERIFY(f.w()->workTab()->height() < workHeight);
        // The pane ends 6 pixels above the status bar; bottom() + 1 is the first pixel below the
        // pane.
        QCOMPARE(f.w()->bottomTab()->geometry().bottom() + 1 + 6, f.w()->statusBar()->y());
        // A hit of the window's list opens as one of the bottom pane does.
        QTreeWidget* list = f.control<QTreeWidget>("查找结果列表");
        // Top-level item 1 is the heading of ui/panel.lua, and its child 0 is its only hit.
        list->setCurrentItem(list->topLevelItem(1)->child(0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(f.program->pages().page(f.program->pages().currentIndex())->path, f.folder.file("p/ui/panel.lua"));
        QCOMPARE(f.currentLine(), 3);
        // The grown pane stays until the project closes.
        f.w()->resize(1000, 701);
        QVERIFY(f.w()->workTab()->height() < workHeight);
        f.program->commands()[CommandId::CloseProject]();
        f.w()->resize(1000, 700);
        QCOMPARE(f.w()->workTab()->height(), workHeight);
    }

    void bothListsFollowAReplacementAndItsUndo() {
        Fixture f;
        // Without whole-word matching, "分数板" is a hit too, five in all.
        f.open(QStringLiteral("分数"), QStringLiteral("得分"));
        f.run("查找");
        QCOMPARE(f.results()->topLevelItemCount(), 5);
        f.run("替换预览");
        // The preview brings page 1 of the result pages forward.
        QCOMPARE(f.control<kit::TabControl>("结果页")->currentIndex(), 1);
        f.control<QTreeWidget>("替换预览列表")->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        f.run("执行替换");
        // What is left is the unticked change, in both lists.
        QCOMPARE(f.control<kit::TabControl>("结果页")->currentIndex(), 0);
        QCOMPARE(f.grouped(), (QStringList{"main.lua（1 处）", "  3|得分 = 分数 + 1"}));
        QCOMPARE(f.rows(f.results()), QStringList{"main.lua|3|得分 = 分数 + 1"});
        QVERIFY2(f.count().startsWith(QStringLiteral("已替换 2 个文件；找到 1 处")), qPrintable(f.count()));
        f.run("撤销全部替换");
        // The undo restores all five hits in both lists.
        QCOMPARE(f.rows(f.results()).size(), 5);
        QCOMPARE(f.grouped().first(), QStringLiteral("main.lua（3 处）"));
        QVERIFY2(f.count().startsWith(QStringLiteral("已撤销 2 个文件的替换；找到 5 处")), qPrintable(f.count()));
    }

    void optionsScopeAndABadPattern() {
        Fixture f;
        // With regular expressions on, ^\s* anchors the match at the line start and takes its
        // leading spaces with it.
        f.open(QStringLiteral("^\\s*局部"));
        f.control<kit::KitCheckBox>("正则表达式")->setChecked(true);
        f.run("查找");
        QCOMPARE(f.rows(f.results()), QStringList{"main.lua|2|  局部 分数 = 0"});  // the match starts the line

        // With the wider scope, Project.qmp is searched too, and its GBK line is matched as text.
        f.control<QRadioButton>("工程中所有文本文件")->setChecked(true);
        f.open(QStringLiteral("工程类型=\\d"));
        f.run("查找");
        QCOMPARE(f.rows(f.results()), QStringList{"Project.qmp|3|工程类型=1"});

        const std::size_t before = f.dialogs.messages.size();
        // An unclosed "(" is a bad pattern: no search starts, and one message is shown.
        f.open(QStringLiteral("局部("));
        f.click("查找");
        QVERIFY(!f.window()->searching());
        QCOMPARE(f.dialogs.messages.size(), before + 1);
        QVERIFY(f.lastMessage().startsWith(QStringLiteral("正则表达式有误：")));
        // The statistic label shows the same message, and its tooltip holds the whole of it.
        QCOMPARE(f.count(), f.lastMessage());
        QCOMPARE(f.control<QLabel>("查找统计")->toolTip(), f.lastMessage());  // whole, however long
    }

    void replaceWithOneChangeUntickedThenUndoEverything() {
        Fixture f;
        // The original bytes are kept so the undo can be checked byte for byte.
        const std::string mainBytes = f.folder.read("p/main.lua"), uiBytes = f.folder.read("p/ui/panel.lua");
        f.open(QStringLiteral("分数"), QStringLiteral("得分"));
        f.run("替换预览");
        QTreeWidget* preview = f.control<QTreeWidget>("替换预览列表");
        QCOMPARE(f.rows(preview),
                 (QStringList{"main.lua|2|局部 分数 = 0|局部 得分 = 0", "main.lua|3|分数 = 分数 + 1|得分 = 分数 + 1",
                              "main.lua|3|分数 = 分数 + 1|分数 = 得分 + 1", "ui/panel.lua|2|分数板 = {}|得分板 = {}",
                              "ui/panel.lua|3|显示(分数)|显示(得分)"}));
        for (int i = 0; i < preview->topLevelItemCount(); ++i) QCOMPARE(preview->topLevelItem(i)->checkState(0), Qt::Checked);
        preview->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        f.click("执行替换");
        // GBK stays GBK, UTF-8 stays UTF-8; the unticked change is not made.
        QCOMPARE(f.folder.read("p/main.lua"), utf8ToGbk("函数 入口()\r\n  局部 得分 = 0\r\n  得分 = 分数 + 1\r\n结束\r\n"));
        QCOMPARE(f.folder.read("p/ui/panel.lua"), std::string("-- 界面\n得分板 = {}\n显示(得分)\n"));
        // The entry script is open as a page: it shows the change and is not left modified.
        QVERIFY(f.program->pages().currentEditor()->text().contains(QStringLiteral("局部 得分")));
        // The page open on the entry script takes the change and is not marked unsaved.
        QVERIFY(!f.program->pages().hasUnsavedChanges(0));

        f.click("撤销全部替换");
        // Undoing restores both files to their exact original bytes and the page to kMain.
        QCOMPARE(f.folder.read("p/main.lua"), mainBytes);
        QCOMPARE(f.folder.read("p/ui/panel.lua"), uiBytes);
        QCOMPARE(f.program->pages().currentEditor()->text().toStdString(), kMain);
        // After the undo there is nothing left to undo, so the button is off.
        QVERIFY(!f.control<kit::KitButton>("撤销全部替换")->isEnabled());
    }

    void aFileChangedSinceIsLeftAloneByTheUndo() {
        Fixture f;
        const std::string mainBytes = f.folder.read("p/main.lua");
        f.open(QStringLiteral("分数"), QStringLiteral("得分"));
        f.run("替换预览");
        f.click("执行替换");
        // ui/panel.lua is overwritten after the replacement, so its bytes no longer match what was
        // written.
        f.folder.write("p/ui/panel.lua", "-- 改过了\n");
        const std::size_t before = f.dialogs.messages.size();
        f.click("撤销全部替换");
        QCOMPARE(f.folder.read("p/main.lua"), mainBytes);
        QCOMPARE(f.folder.read("p/ui/panel.lua"), std::string("-- 改过了\n"));
        // The undo still restores main.lua and reports only the changed file, in a single message.
        QCOMPARE(f.dialogs.messages.size(), before + 1);
        QVERIFY(f.lastMessage().contains(QStringLiteral("ui/panel.lua：替换之后又被修改过")));
        QVERIFY(!f.lastMessage().contains(QStringLiteral("main.lua")));
    }

    void aReplacementGbkCannotHoldLeavesTheGbkFileAlone() {
        Fixture f;
        // With every page closed, main.lua is replaced as a file on disk, not in a page.
        f.program->pages().closeAll();  // the entry script's file alone, no page
        const std::string mainBytes = f.folder.read("p/main.lua");
        // The emoji cannot be encoded in GBK, so the GBK entry script is left as it was while the
        // UTF-8 script takes it.
        f.open(QStringLiteral("分数"), QStringLiteral("😀"));
        f.run("替换预览");
        f.click("执行替换");
        QCOMPARE(f.folder.read("p/main.lua"), mainBytes);
        QCOMPARE(f.folder.read("p/ui/panel.lua"), std::string("-- 界面\n😀板 = {}\n显示(😀)\n"));
        QVERIFY(f.lastMessage().contains(QStringLiteral("main.lua：替换后的文字含有 GBK 编码无法保存的字符")));
    }

    void aPageWithUnsavedChangesIsChangedOnlyInThePage() {
        Fixture f;
        EditorControl* e = f.program->pages().currentEditor();
        const std::string added = "-- 分数\r\n";
        // SCI_APPENDTEXT takes a byte length: "-- 分数\r\n" is 3 + 6 + 2 = 11 bytes.
        e->SendScintilla(Sci::SCI_APPENDTEXT, added.size(), added.c_str());
        QVERIFY(f.program->pages().hasUnsavedChanges(0));
        const std::string mainBytes = f.folder.read("p/main.lua");
        f.open(QStringLiteral("分数"), QStringLiteral("得分"));
        f.run("替换预览");
        // The page is searched as it stands: its line 5 exists only there.
        QCOMPARE(f.control<QTreeWidget>("替换预览列表")->topLevelItemCount(), 6);
        f.click("执行替换");
        // The file on disk keeps its bytes; the replacement goes into the page alone.
        QCOMPARE(f.folder.read("p/main.lua"), mainBytes);
        QVERIFY(e->text().endsWith(QStringLiteral("-- 得分\r\n")));
        QVERIFY(!e->text().contains(QStringLiteral("分数")));
        // One undo step takes the page back.
        e->undo();
        QVERIFY(e->text().endsWith(QStringLiteral("-- 分数\r\n")));
        QVERIFY(e->text().contains(QStringLiteral("局部 分数")));
    }

    void cancellingStopsASearch() {
        Fixture f;
        // Two thousand more scripts with one hit each give the search many files to go through
        // before the cancel.
        for (int i = 0; i < 2000; ++i) f.folder.write("p/many/f" + std::to_string(i) + ".lua", "分数 = " + std::to_string(i) + "\n");
        f.open(QStringLiteral("分数"));
        f.click("查找");
        f.click("取消");
        QTRY_VERIFY_WITH_TIMEOUT(!f.window()->searching(), 20000);
        QVERIFY(f.results()->topLevelItemCount() < 2000 + 4);
        // Either the label reports the cancel, or the search had already finished with every hit
        // listed.
        QVERIFY(f.count().contains(QStringLiteral("已取消")) || f.results()->topLevelItemCount() == 2004);
        // Closing the window while searching stops the search with it.
        f.click("查找");
        // Closing the window during a search ends it, and window() then returns null.
        f.window()->close();
        QTRY_VERIFY(!f.window());
    }
};

QTEST_MAIN(FindInFilesWindowTest)
#include "FindInFilesWindowTest.moc"
