// Breakpoints in the editor: F9 and the margin, marks that follow the text, the file
// beside the project, and the bottom pane's page "断点".
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "app/Program.h"
#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "project/Breakpoints.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

using Sci = QsciScintilla;
using Mark = EditorControl::BreakpointMark;
using Marks = std::vector<Mark>;

struct Fixture : test::ProgramFixture {
    std::string project;

    Fixture() {
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        folder.write("p/main.lua", utf8ToGbk("函数 入口()\r\n  甲 = 1\r\n  乙 = 2\r\n  丙 = 3\r\n结束\r\n"));
        folder.write("p/子目录/工具.lua", "一 = 1\r\n二 = 2\r\n三 = 3\r\n");
        project = folder.file("p");
        open();
    }
    void open() {
        QVERIFY(program->projects().OpenProject(project));
        w()->show();
        QVERIFY(QTest::qWaitForWindowExposed(w()));
    }
    Pages& pages() { return program->pages(); }
    EditorControl* editor() { return pages().currentEditor(); }
    long send(unsigned msg, unsigned long w = 0, long l = 0) { return editor()->SendScintilla(msg, w, l); }
    void caretTo(int line) { editor()->setCursorPosition(line - 1, 0); }
    /// F9 as the user presses it, in the editor.
    void pressF9() {
        editor()->setFocus();
        QTest::keyClick(editor(), Qt::Key_F9);
    }
    /// A click in the breakpoint margin beside `line` (from 1).
    void clickMargin(int line) {
        int x = 0;
        for (int m = 0; m < EditorControl::kBreakpointMargin; ++m) x += int(send(Sci::SCI_GETMARGINWIDTHN, m));
        x += int(send(Sci::SCI_GETMARGINWIDTHN, EditorControl::kBreakpointMargin)) / 2;
        const long pos = send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
        const int y = int(send(Sci::SCI_POINTYFROMPOSITION, 0, pos)) + int(send(Sci::SCI_TEXTHEIGHT, 0)) / 2;
        QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    std::string file() const {
        const auto bytes = readFileBytes(breakpointFilePath(project));
        return bytes ? *bytes : std::string("(none)");
    }
    QTreeWidget* list() const { return w()->breakpointList(); }
    QStringList row(int i) const {
        const QTreeWidgetItem* item = list()->topLevelItem(i);
        if (!item) return {};
        return {item->text(0), item->text(1), item->text(2), item->text(3),
                item->checkState(0) == Qt::Checked ? QStringLiteral("on") : QStringLiteral("off")};
    }
    /// The pane's list after the events that fill it again have been handled.
    void settle() { QCoreApplication::processEvents(); }
    /// Types the lines `lines` at the start of `line`, each ended by Enter.
    void typeLinesAt(int line, const QStringList& lines) {
        editor()->setCursorPosition(line - 1, 0);
        for (const QString& text : lines) {
            QTest::keyClicks(editor(), text);
            QTest::keyClick(editor(), Qt::Key_Return);
        }
    }
};

}  // namespace

class BreakpointsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void f9AndTheMarginToggle() {
        Fixture f;
        f.caretTo(2);
        f.pressF9();
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{2, true}}));
        QVERIFY(f.send(Sci::SCI_MARKERGET, 1) & (1 << EditorControl::kBreakpointMarker));
        QCOMPARE(f.file(), std::string("main.lua\t2\t1\t0\t\n"));
        // The margin click sets and removes, on the line clicked.
        f.clickMargin(4);
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{2, true}, {4, true}}));
        f.clickMargin(4);
        f.caretTo(2);
        f.pressF9();
        QCOMPARE(f.editor()->breakpointMarks(), Marks{});
        QVERIFY(f.state.breakpoints.empty());
        // No breakpoints left: no file.
        QCOMPARE(f.file(), std::string("(none)"));
        // A new document has no file to name: nothing, and the status bar says why.
        f.pages().NewDocument();
        f.pressF9();
        QCOMPARE(f.editor()->breakpointMarks(), Marks{});
        QVERIFY(f.w()->statusBar()->message().contains(QStringLiteral("保存")));
    }

    void marksFollowTheText() {
        Fixture f;
        f.caretTo(3);
        f.pressF9();
        f.caretTo(4);
        f.pressF9();
        // Two lines typed above: both move down, and the saved file says so.
        f.typeLinesAt(1, {QStringLiteral("-- a"), QStringLiteral("-- b")});
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{5, true}, {6, true}}));
        f.pages().SavePage();
        QCOMPARE(f.file(), std::string("main.lua\t5\t1\t0\t\nmain.lua\t6\t1\t0\t\n"));
        // A line deleted whole takes its breakpoint with it; the one after moves up.
        f.editor()->setSelection(4, 0, 5, 0);
        f.editor()->removeSelectedText();
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{5, true}}));
        QCOMPARE(f.state.breakpoints.inFile("main.lua").size(), std::size_t(1));
        QCOMPARE(f.state.breakpoints.inFile("main.lua")[0].line, 5);
        // A line joined to the one above by Backspace takes its breakpoint along.
        f.editor()->setCursorPosition(4, 0);
        QTest::keyClick(f.editor(), Qt::Key_Backspace);
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{4, true}}));
        QCOMPARE(f.state.breakpoints.inFile("main.lua")[0].line, 4);
        f.pages().SavePage();
        QCOMPARE(f.file(), std::string("main.lua\t4\t1\t0\t\n"));
    }

    void closingAndReopeningKeepThem() {
        Fixture f;
        f.caretTo(2);
        f.pressF9();
        QVERIFY(f.pages().ShowScriptAt(f.project + "/子目录/工具.lua", 3));
        f.pressF9();
        QCOMPARE(f.file(), std::string("main.lua\t2\t1\t0\t\n子目录/工具.lua\t3\t1\t0\t\n"));
        // The page closes and opens again.
        f.pages().ClosePage();
        QVERIFY(f.pages().ShowScriptAt(f.project + "/子目录/工具.lua", 1));
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{3, true}}));
        // Lines typed and thrown away with the page: the breakpoints stay with the file's text.
        f.typeLinesAt(1, {QStringLiteral("x = 0")});
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{4, true}}));
        f.dialogs.messageAnswers.push_back(kResultNo);
        f.pages().ClosePage();
        QCOMPARE(f.file(), std::string("main.lua\t2\t1\t0\t\n子目录/工具.lua\t3\t1\t0\t\n"));
        // The project closes and opens again.
        QVERIFY(f.program->projects().QueryCloseProject());
        QVERIFY(f.state.breakpoints.empty());
        QCOMPARE(f.list()->topLevelItemCount(), 0);
        f.open();
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{2, true}}));
        f.settle();
        QCOMPARE(f.list()->topLevelItemCount(), 2);
        QVERIFY(f.pages().ShowScriptAt(f.project + "/子目录/工具.lua", 1));
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{3, true}}));
    }

    void damagedFileLinesAreSkipped() {
        Fixture f;
        QVERIFY(f.program->projects().QueryCloseProject());
        f.folder.write("p/.quillmoor/断点", "main.lua\t3\t0\t2\t甲 > 1\nmain.lua\tthree\t1\t0\t\n");
        f.open();
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{3, false}}));
        QVERIFY(f.w()->outputPane()->toPlainText().contains(QStringLiteral("1 行无法识别")));
    }

    void thePaneListsAndChanges() {
        Fixture f;
        QCOMPARE(f.w()->bottomTab()->count(), 7);
        QCOMPARE(f.w()->bottomTab()->tabBar()->tabText(3), QStringLiteral("断点"));
        // The debugger's pages follow.
        QCOMPARE(f.w()->bottomTab()->tabBar()->tabText(4), QStringLiteral("调用栈"));
        QCOMPARE(f.w()->bottomTab()->tabBar()->tabText(5), QStringLiteral("变量"));
        QCOMPARE(f.w()->bottomTab()->tabBar()->tabText(6), QStringLiteral("监视"));
        QCOMPARE(f.w()->bottomTab()->page(3)->objectName(), QStringLiteral("断点"));
        QCOMPARE(f.w()->bottomTab()->page(3)->accessibleName(), QStringLiteral("断点"));
        QCOMPARE(f.list()->objectName(), QStringLiteral("断点列表"));
        QCOMPARE(f.list()->headerItem()->text(3), QStringLiteral("命中次数"));
        f.caretTo(4);
        f.pressF9();
        f.settle();
        QCOMPARE(f.row(0), (QStringList{"main.lua", "4", "", "", "on"}));
        // Unticking disables: a hollow mark, and the file says 0.
        f.list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        f.settle();
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{4, false}}));
        QVERIFY(f.send(Sci::SCI_MARKERGET, 3) & (1 << EditorControl::kDisabledBreakpointMarker));
        QCOMPARE(f.file(), std::string("main.lua\t4\t0\t0\t\n"));
        QVERIFY(f.state.breakpoints.enabled().empty());
        // A condition and a hit count typed into the row.
        f.list()->topLevelItem(0)->setText(2, QStringLiteral("甲 > 1"));
        f.settle();
        f.list()->topLevelItem(0)->setText(3, QStringLiteral("3"));
        f.settle();
        QCOMPARE(f.file(), std::string("main.lua\t4\t0\t3\t甲 > 1\n"));
        QCOMPARE(f.row(0), (QStringList{"main.lua", "4", "甲 > 1", "3", "off"}));
        // A count that is no number is not taken.
        f.list()->topLevelItem(0)->setText(3, QStringLiteral("-2"));
        f.settle();
        QCOMPARE(f.row(0)[3], QStringLiteral("3"));
        // Only the condition and the count are typed into.
        auto* delegate = f.list()->itemDelegate();
        QStyleOptionViewItem option;
        QVERIFY(!delegate->createEditor(f.list()->viewport(), option, f.list()->model()->index(0, 0)));
        QWidget* editor = delegate->createEditor(f.list()->viewport(), option, f.list()->model()->index(0, 2));
        QVERIFY(editor);
        delete editor;
        // A double click (activation) shows the line in its page, opening it when needed.
        QVERIFY(f.pages().ShowScriptAt(f.project + "/子目录/工具.lua", 2));
        f.pressF9();
        f.settle();
        QCOMPARE(f.row(1), (QStringList{"子目录/工具.lua", "2", "", "", "on"}));
        f.pages().ClosePage();
        f.caretTo(1);
        emit f.list()->itemActivated(f.list()->topLevelItem(1), 0);
        QCOMPARE(f.pages().caption(f.pages().currentIndex()), QStringLiteral("工具.lua"));
        QCOMPARE(f.editor()->SendScintilla(Sci::SCI_LINEFROMPOSITION, f.send(Sci::SCI_GETCURRENTPOS)), 1L);
        emit f.list()->itemActivated(f.list()->topLevelItem(0), 0);
        QCOMPARE(f.pages().caption(f.pages().currentIndex()), QStringLiteral("main.lua"));
        QCOMPARE(f.editor()->SendScintilla(Sci::SCI_LINEFROMPOSITION, f.send(Sci::SCI_GETCURRENTPOS)), 3L);
    }

    void removingFromThePane() {
        Fixture f;
        for (int line : {2, 3, 4}) {
            f.caretTo(line);
            f.pressF9();
        }
        f.settle();
        QCOMPARE(f.list()->topLevelItemCount(), 3);
        // Delete removes the selected row.
        f.list()->setFocus();
        f.list()->topLevelItem(1)->setSelected(true);
        QTest::keyClick(f.list(), Qt::Key_Delete);
        f.settle();
        QCOMPARE(f.editor()->breakpointMarks(), (Marks{{2, true}, {4, true}}));
        QCOMPARE(f.file(), std::string("main.lua\t2\t1\t0\t\nmain.lua\t4\t1\t0\t\n"));
        // The context menu holds both removals.
        QStringList items;
        for (QAction* action : f.program->breakpointPane().contextMenu()->actions()) items << action->text();
        QCOMPARE(items, (QStringList{"删除断点", "删除全部断点"}));
        // "删除全部断点" asks; Enter answers no, and nothing goes.
        f.dialogs.messageAnswers.push_back(kAnswerDefaultButton);
        f.program->breakpointPane().contextMenu()->actions()[1]->trigger();
        QCOMPARE(f.dialogs.messages.back().defaultResult, int(kResultNo));
        QCOMPARE(f.dialogs.messages.back().kind, int(kBoxYesNo));
        f.settle();
        QCOMPARE(f.list()->topLevelItemCount(), 2);
        f.dialogs.messageAnswers.push_back(kResultYes);
        f.program->breakpointPane().RemoveAll();
        f.settle();
        QCOMPARE(f.list()->topLevelItemCount(), 0);
        QCOMPARE(f.editor()->breakpointMarks(), Marks{});
        QCOMPARE(f.file(), std::string("(none)"));
    }

    void theExecutionArrow() {
        Fixture f;
        QVERIFY(f.pages().showExecutionLine("子目录/工具.lua", 2));
        QCOMPARE(f.pages().caption(f.pages().currentIndex()), QStringLiteral("工具.lua"));
        QCOMPARE(f.editor()->executionLine(), 2);
        QVERIFY(f.send(Sci::SCI_MARKERGET, 1) & (1 << EditorControl::kExecutionMarker));
        // Another place takes the arrow from the first.
        EditorControl* first = f.editor();
        QVERIFY(f.pages().showExecutionLine(f.project + "/main.lua", 3));
        QCOMPARE(first->executionLine(), 0);
        QCOMPARE(f.editor()->executionLine(), 3);
        f.pages().clearExecutionLine();
        QCOMPARE(f.editor()->executionLine(), 0);
        QVERIFY(!f.pages().showExecutionLine("没有.lua", 1));
    }
};

QTEST_MAIN(BreakpointsTest)
#include "BreakpointsTest.moc"
