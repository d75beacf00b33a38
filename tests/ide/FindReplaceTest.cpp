// The find and replace window: its controls, finding up and down, replacing one and every match.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "app/Program.h"
#include "editor/EditorControl.h"
#include "editor/FindReplace.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "shared/Codec.h"
#include "support/ControlPlaces.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

using Sci = QsciScintillaBase;

// Tail of the not-found message. notFoundOffersToStartFromTheTop builds the whole expected text as
// a fixed opening, then the searched text, then this tail, so a change to the wording must be made
// in both places.
const char* const kNotFoundEnd = "”匹配的文本\r\n按 确认键 从头开始搜索。";

/// A started program with a project open, its entry script holding a text a test sets.
struct Fixture : test::ProgramFixture {
    // The project file and entry script are written through utf8ToGbk. With openProject false the
    // files exist but no project is opened, which theWindow uses to show that the command then
    // opens no window.
    explicit Fixture(bool openProject = true) {
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        folder.write("p/main.lua", utf8ToGbk("函数 入口()\r\n结束\r\n"));
        if (openProject) program->projects().OpenProject(folder.file("p"));
        // A box nobody answers stops the search rather than asking for ever.
        dialogs.defaultMessageResult = kResultCancel;
    }
    FindReplace& find() { return program->findReplace(); }
    // editor() is whatever page is current, so after NewDocument it refers to the new page, as
    // worksOnTheCurrentPage relies on.
    EditorControl* editor() { return program->pages().currentEditor(); }
    kit::KitWindow* window() { return find().window(); }
    template <typename T>
    T* control(const char* name) {
        // Controls are found by object name, and the result is null while the window is closed;
        // check, up and click use the result directly, so call them only while the window is open.
        return window() ? window()->findChild<T*>(QString::fromUtf8(name)) : nullptr;
    }
    QComboBox* findField() { return control<QComboBox>("查找内容"); }
    QComboBox* replaceField() { return control<QComboBox>("替换内容"); }
    void check(const char* box, bool on = true) { control<kit::KitCheckBox>(box)->setChecked(on); }
    void up() { control<QRadioButton>("向上")->setChecked(true); }
    void click(const char* button) { QTest::mouseClick(control<kit::KitButton>(button), Qt::LeftButton); }
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) {
        // Messages go straight to the current page's Scintilla widget, so positions are byte
        // offsets into its text.
        return editor()->SendScintilla(message, wParam, lParam);
    }
    // SCI_SETSEL takes the anchor, then the caret; equal values leave an empty selection that only
    // places the caret.
    void select(long anchor, long caret) { send(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret); }
    // Start and end come back in ascending order whatever the anchor, so expectations are written
    // as range(low, high).
    QPair<long, long> selection() { return {send(Sci::SCI_GETSELECTIONSTART), send(Sci::SCI_GETSELECTIONEND)}; }
    /// Opens the window on `text` with the caret at `caret` and the find and replace fields filled.
    void open(const QString& text, long caret, const QString& what, const QString& replacement = QString()) {
        editor()->setText(text);
        // Emptying the undo buffer keeps setText out of the undo history, so the undo in
        // replaceAll restores exactly this text; the save point keeps the caption unmarked until
        // an edit.
        send(Sci::SCI_EMPTYUNDOBUFFER);
        send(Sci::SCI_SETSAVEPOINT);  // as a page loaded from its file
        // The caret is placed before the window opens, because opening fills the find field from
        // the current selection, and an empty selection leaves the field empty.
        select(caret, caret);
        program->commands()[CommandId::OpenFindWindow]();
        findField()->setEditText(what);
        replaceField()->setEditText(replacement);
    }
    // The label where replacing all writes its count or its reason.
    QString status() { return control<QLabel>("替换结果")->text(); }
};

// Builds the same QPair<long, long> type that selection() returns, so the two compare directly.
QPair<long, long> range(long start, long end) { return {start, end}; }

}  // namespace

class FindReplaceTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every other test, so each window here opens with kit effects off.
    void initTestCase() { kit::setEffectsEnabled(false); }

    void theWindow() {
        Fixture f;
        // Forty bytes selected: the find field takes the first thirty.
        // 10 + 15 characters: 40 bytes in GBK, 55 in UTF-8.
        f.editor()->setText(QStringLiteral("0123456789局部变量局部变量局部变量甲乙丙 rest"));
        // 55 is the UTF-8 length of everything before " rest": ten digits of one byte each plus
        // fifteen characters of three bytes each.
        f.select(0, 55);
        f.program->commands()[CommandId::OpenFindWindow]();
        kit::KitWindow* w = f.window();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("查找替换 - Quillmoor beta 2"));
        // The size and the places below are fixed pixel values, so a layout change has to update
        // them here.
        QCOMPARE(w->size(), QSize(386, 176));
        // In GBK each of the fifteen characters takes two bytes, so thirty bytes cover the ten
        // digits and the next ten characters, which cuts off "变量甲乙丙".
        QCOMPARE(f.findField()->currentText(), QStringLiteral("0123456789局部变量局部变量局部"));
        QVERIFY(f.findField()->isEditable() && f.replaceField()->isEditable());
        QCOMPARE(f.replaceField()->currentText(), QString());
        test::checkControlPlaces(w, {
            {"查找内容", {86, 36, 220, 24}},    {"替换内容", {86, 66, 220, 24}},   {"向上", {310, 36, 60, 24}},
            {"向下", {310, 68, 60, 24}},        {"全文本匹配", {12, 90, 92, 24}},  {"区分大小写", {100, 90, 92, 24}},
            {"正则表达式", {188, 90, 92, 24}},  {"替换后关闭", {276, 90, 92, 24}}, {"寻找", {16, 118, 90, 24}},
            {"替换", {146, 118, 90, 24}},       {"全部替换", {276, 118, 90, 24}},
        });
        // Stops here if any place differed, so the checks below add no further failures for a
        // window laid out wrong.
        if (QTest::currentTestFailed()) return;
        QVERIFY(f.control<QRadioButton>("向下")->isChecked());
        for (const char* box : {"全文本匹配", "区分大小写", "正则表达式", "替换后关闭"})
            QVERIFY(!f.control<kit::KitCheckBox>(box)->isChecked());
        // Open already: a second time changes nothing.
        f.findField()->setEditText(QStringLiteral("typed"));
        f.program->commands()[CommandId::OpenFindWindow]();
        // The same window comes back and the typed text survives, so the command does not refill
        // the field from the selection while the window is open.
        QCOMPARE(f.window(), w);
        QCOMPARE(f.findField()->currentText(), QStringLiteral("typed"));
        // Closed, it opens anew; an empty selection gives an empty field.
        w->close();
        // After closing, window() is null, so the next command builds a new window from the
        // current selection.
        QVERIFY(!f.window());
        f.select(3, 3);
        f.program->commands()[CommandId::OpenFindWindow]();
        QVERIFY(f.window());
        QCOMPARE(f.findField()->currentText(), QString());

        // This fixture writes the project but does not open it, and the command then shows no
        // window.
        Fixture none(false);
        none.program->commands()[CommandId::OpenFindWindow]();
        QVERIFY(!none.window());
    }

    void findsDownAndUp() {
        Fixture f;
        f.open(QStringLiteral("ab x ab x ab"), 0, QStringLiteral("ab"));
        f.click("寻找");
        // "ab x ab x ab" has matches at 0, 5 and 10. Each down search starts past the current
        // selection, so repeated clicks step through them in order.
        QCOMPARE(f.selection(), range(0, 2));
        f.click("寻找");
        QCOMPARE(f.selection(), range(5, 7));
        f.click("寻找");
        QCOMPARE(f.selection(), range(10, 12));
        f.up();
        // Up from the match at 10..12 finds the one before it at 5..7, and the next click finds
        // 0..2.
        f.click("寻找");
        QCOMPARE(f.selection(), range(5, 7));
        f.click("寻找");
        QCOMPARE(f.selection(), range(0, 2));
        // Enter in the find field searches too.
        f.control<QRadioButton>("向下")->setChecked(true);
        // The search goes down again from 0..2, so Return finds 5..7, just as a click would.
        QTest::keyClick(f.findField()->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.selection(), range(5, 7));
        // No box appeared and the caption has no "(*)": finding neither asks anything nor modifies
        // the page.
        QVERIFY(f.dialogs.messages.empty());
        QCOMPARE(f.program->pages().caption(0), QStringLiteral("main.lua"));
        // An empty find text does nothing at all.
        f.findField()->setEditText(QString());
        f.click("寻找");
        QVERIFY(f.dialogs.messages.empty());
        // Six searches for "ab" leave it in the history once, and the empty search is not recorded
        // at all.
        QVERIFY(f.find().searchHistory() == std::vector<std::string>{"ab"});
    }

    void notFoundOffersToStartFromTheTop() {
        Fixture f;
        // Down past the last match: "确认" searches again from the top and finds the first.
        f.open(QStringLiteral("ab x ab"), 6, QStringLiteral("ab"));
        // Answers are used in order, one for each box; any box beyond them gets the constructor's
        // default, cancel.
        f.dialogs.messageAnswers = {kResultOk};
        f.click("寻找");
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        const MessageBoxRequest& asked = f.dialogs.messages.front();
        // The expected text is the fixed opening, then the find text, then kNotFoundEnd.
        QCOMPARE(QString::fromStdString(asked.text), QStringLiteral("没有找到与“ab") + QString::fromUtf8(kNotFoundEnd));
        QCOMPARE(asked.kind, int(kBoxOkCancel));
        QCOMPARE(asked.icon, int(kIconInformation));
        QCOMPARE(asked.title, std::string("Qmr 程序提示！"));
        // The box is owned by the find window rather than by the main window.
        QCOMPARE(asked.owner, static_cast<QWidget*>(f.window()));
        // After OK the search restarts from the top and selects the first match.
        QCOMPARE(f.selection(), range(0, 2));

        // Up from the very start covers nothing: "确认" asks again, "取消" stops.
        f.dialogs.messages.clear();
        f.select(0, 0);
        f.up();
        // Each OK leads to another search that again finds nothing and to another box; the third
        // answer, cancel, ends it, so exactly three boxes appear.
        f.dialogs.messageAnswers = {kResultOk, kResultOk, kResultCancel};
        f.click("寻找");
        QCOMPARE(f.dialogs.messages.size(), size_t(3));
        // Every search failed, so the empty selection at 0 is left in place.
        QCOMPARE(f.selection(), range(0, 0));

        // "取消" at once leaves the selection where it was.
        f.dialogs.messages.clear();
        f.control<QRadioButton>("向下")->setChecked(true);
        f.findField()->setEditText(QStringLiteral("zz"));
        f.select(1, 3);
        f.dialogs.messageAnswers = {kResultCancel};
        f.click("寻找");
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        // "zz" is not in the text, and cancelling the only box leaves the earlier selection 1..3
        // as it was.
        QCOMPARE(f.selection(), range(1, 3));
    }

    void searchFlags_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("boxes");
        // start and end are the expected selection. A start of -1 means one not-found box and the
        // selection left at 0..0.
        QTest::addColumn<long>("start");  // -1: not found
        QTest::addColumn<long>("end");
        // The text: "Abc abcd ab xab"
        QTest::newRow("plain, any case") << "ab" << QStringList{} << 0L << 2L;
        // With case on, "Abc" no longer matches, and the first lower-case "ab" is the start of
        // "abcd" at 4.
        QTest::newRow("match case") << "ab" << QStringList{"区分大小写"} << 4L << 6L;
        // Whole word passes over the "ab" inside "Abc", "abcd" and "xab" and takes the one that
        // stands alone at 9.
        QTest::newRow("whole word") << "ab" << QStringList{"全文本匹配"} << 9L << 11L;
        QTest::newRow("pattern") << "x[a-z]+" << QStringList{"正则表达式"} << 12L << 15L;
        // Without case, "[a-z]bc" would match "Abc" at 0. With case on, it moves to "abc" at 4..7.
        QTest::newRow("pattern and case") << "[a-z]bc" << QStringList{"正则表达式", "区分大小写"} << 4L << 7L;
        // This pattern does not compile, and the click ends in the not-found box.
        QTest::newRow("pattern that does not compile") << "a\\(" << QStringList{"正则表达式"} << -1L << -1L;
        // "q*" matches the empty string at 0. The test expects that to count as not found.
        QTest::newRow("empty match at the start") << "q*" << QStringList{"正则表达式"} << -1L << -1L;
    }

    void searchFlags() {
        QFETCH(QString, what);
        QFETCH(QStringList, boxes);
        QFETCH(long, start);
        QFETCH(long, end);
        Fixture f;
        f.open(QStringLiteral("Abc abcd ab xab"), 0, what);
        // Box names arrive as a QStringList, so each one is turned back into UTF-8 bytes for the
        // object-name lookup in check.
        for (const QString& box : boxes) f.check(box.toUtf8().constData());
        // One cancel answers the not-found box in the failing rows and goes unused in the others.
        f.dialogs.messageAnswers = {kResultCancel};
        f.click("寻找");
        if (start < 0) {
            QCOMPARE(f.dialogs.messages.size(), size_t(1));
            // The caret was at 0, so an unchanged selection reads 0..0.
            QCOMPARE(f.selection(), range(0, 0));
        } else {
            QVERIFY(f.dialogs.messages.empty());
            QCOMPARE(f.selection(), range(start, end));
        }
    }

    void replaceSelection() {
        Fixture f;
        f.open(QStringLiteral("Ab ab"), 0, QStringLiteral("ab"), QStringLiteral("X"));
        f.check("区分大小写");
        // A selection that is not the find text, byte for byte, is left alone.
        f.select(0, 2);
        f.click("替换");
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        const MessageBoxRequest& said = f.dialogs.messages.front();
        QCOMPARE(QString::fromStdString(said.text), QStringLiteral("当前选中文本与要替换的文本不同。请重新选择。"));
        QCOMPARE(said.kind, int(kBoxOk));
        QCOMPARE(said.icon, int(kIconInformation));
        QCOMPARE(said.owner, static_cast<QWidget*>(f.window()));
        QCOMPARE(f.editor()->text(), QStringLiteral("Ab ab"));
        // The selection that finding made is replaced.
        f.click("寻找");
        // Finding from 0..2 selects "ab" at 3..5, which now equals the find text exactly and
        // becomes "X" with no second box.
        f.click("替换");
        QCOMPARE(f.editor()->text(), QStringLiteral("Ab X"));
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        // Without "区分大小写" whatever is selected is replaced.
        f.check("区分大小写", false);
        // 0..1 holds only "A", which is not even the length of "ab", and it still becomes "X".
        f.select(0, 1);
        f.click("替换");
        QCOMPARE(f.editor()->text(), QStringLiteral("Xb X"));
        // The page has changed since the save point that open set, so the caption gains "(*)".
        QCOMPARE(f.program->pages().caption(0), QStringLiteral("main.lua(*)"));
        // "替换后关闭" closes the window after replacing.
        f.check("替换后关闭");
        f.select(1, 2);
        f.click("替换");
        // "b" at 1..2 is replaced first; only then does the window close.
        QCOMPARE(f.editor()->text(), QStringLiteral("XX X"));
        QVERIFY(!f.window());
    }

    void replaceAll_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("pattern");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("status");
        QTest::newRow("ab by x") << "abab" << "ab" << "x" << false << "xx" << "共替换 2 处";
        // The inserted "aaa" is not searched again, so each original "a" is replaced once and the
        // count stays at 2.
        QTest::newRow("a by aaa: one pass") << "a-a" << "a" << "aaa" << false << "aaa-aaa" << "共替换 2 处";
        // Multi-byte characters are matched and replaced like any other text.
        QTest::newRow("Chinese text") << "局部 甲 局部 乙" << "局部" << "local" << false << "local 甲 local 乙"
                                      << "共替换 2 处";
        // An empty replacement deletes each comma.
        QTest::newRow("by nothing") << "a,b,c" << "," << "" << false << "abc" << "共替换 2 处";
        // No match and an empty find text both give the not-found status and leave the text
        // unchanged.
        QTest::newRow("nothing to replace") << "abc" << "z" << "y" << false << "abc" << "没有找到可替换的文本";
        QTest::newRow("empty find text") << "abc" << "" << "y" << false << "abc" << "没有找到可替换的文本";
        // The pattern takes "1" and "22" each as one whole run, so each run counts as one
        // replacement.
        QTest::newRow("pattern") << "a1 b22 c" << "[0-9]+" << "#" << true << "a# b# c" << "共替换 2 处";
    }

    void replaceAll() {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(QString, replacement);
        QFETCH(bool, pattern);
        QFETCH(QString, result);
        QFETCH(QString, status);
        Fixture f;
        // The caret is at 2 in every row, yet matches before it are replaced too, as the "ab" at 0
        // in "abab" shows.
        f.open(text, 2, what, replacement);
        if (pattern) f.check("正则表达式");
        f.click("全部替换");
        QCOMPARE(f.editor()->text(), result);
        QCOMPARE(f.status(), status);
        // The label's accessible description carries the same text as the label.
        QCOMPARE(f.control<QLabel>("替换结果")->accessibleDescription(), status);
        QVERIFY(f.dialogs.messages.empty());
        // The caption is marked only when the text actually changed.
        QCOMPARE(f.program->pages().caption(0), result == text ? QStringLiteral("main.lua") : QStringLiteral("main.lua(*)"));
        // Replacing all adds nothing to the search history, unlike finding.
        QVERIFY(f.find().searchHistory().empty());
        // One undo step brings the whole text back.
        f.program->commands()[CommandId::UndoEdit]();
        QCOMPARE(f.editor()->text(), text);
    }

    void replaceAllLeavesAReadOnlyPage() {
        Fixture f;
        f.open(QStringLiteral("a,b"), 0, QStringLiteral(","), QString());
        f.editor()->setReadOnly(true);
        // ReplaceAll returns the number of replacements. On a read-only page it returns 0, and the
        // status gives the reason instead of a count.
        QCOMPARE(f.find().ReplaceAll(), 0);
        QCOMPARE(f.editor()->text(), QStringLiteral("a,b"));
        QCOMPARE(f.status(), QStringLiteral("这个页面是只读的，没有替换"));
    }

    void replaceAllCanClose() {
        Fixture f;
        f.open(QStringLiteral("abab"), 0, QStringLiteral("b"), QStringLiteral("c"));
        f.check("替换后关闭");
        // Both "b" are replaced, and the window closes once the replacing is done.
        QCOMPARE(f.find().ReplaceAll(), 2);
        QCOMPARE(f.editor()->text(), QStringLiteral("acac"));
        QVERIFY(!f.window());
    }

    void historyIsSharedAndOutlivesTheWindow() {
        Fixture f;
        f.open(QStringLiteral("ab cd ab"), 0, QStringLiteral("ab"), QStringLiteral("cd"));
        f.click("寻找");
        f.click("寻找");
        // Two searches for the same text leave a single entry in the find field's list.
        QCOMPARE(f.findField()->count(), 1);  // "ab" entered once
        f.click("替换");
        // The replace text goes into the replace field's own list.
        QCOMPARE(f.replaceField()->count(), 1);
        QCOMPARE(f.replaceField()->itemText(0), QStringLiteral("cd"));
        // "cd" is in the history: searching for it adds nothing to the find field's list.
        f.findField()->setEditText(QStringLiteral("cd"));
        f.click("寻找");
        QCOMPARE(f.findField()->count(), 1);
        QCOMPARE(f.findField()->currentText(), QStringLiteral("cd"));
        // Each text appears once, in the order it was first used.
        QVERIFY((f.find().searchHistory() == std::vector<std::string>{"ab", "cd"}));
        // A later window starts with empty lists, and "ab" is not offered again.
        f.window()->close();
        f.program->commands()[CommandId::OpenFindWindow]();
        // The new window's list starts empty, though the history still holds both entries.
        QCOMPARE(f.findField()->count(), 0);
        f.findField()->setEditText(QStringLiteral("ab"));
        // The replace turned the second "ab" at 6..8 into "cd", so the only "ab" lies behind the
        // selection; OK restarts from the top and finds it at 0..2.
        f.dialogs.messageAnswers = {kResultOk};
        f.click("寻找");
        QCOMPARE(f.selection(), range(0, 2));
        // "ab" is already in the history, so it is not added to the new window's list, and the
        // history stays at two entries.
        QCOMPARE(f.findField()->count(), 0);
        QCOMPARE(f.find().searchHistory().size(), size_t(2));
    }

    void worksOnTheCurrentPage() {
        Fixture f;
        f.open(QStringLiteral("one"), 0, QStringLiteral("two"), QStringLiteral("2"));
        // NewDocument makes the new page current, so editor() and the window's buttons now act on
        // that page.
        f.program->pages().NewDocument();
        f.editor()->setText(QStringLiteral("two two"));
        f.click("全部替换");
        QCOMPARE(f.editor()->text(), QStringLiteral("2 2"));
        // The first page keeps its text, which shows that replacing touched only the current page.
        QCOMPARE(f.program->pages().page(0)->editor->text(), QStringLiteral("one"));
        // The project closed: the window stays, and its buttons do nothing.
        f.program->projects().CloseProject();
        QVERIFY(f.window());
        f.click("寻找");
        f.click("全部替换");
        QVERIFY(f.dialogs.messages.empty());
        // With no page left, neither button shows a box or changes the status label.
        QCOMPARE(f.status(), QStringLiteral("共替换 2 处"));  // from the replacement before
    }
};

QTEST_MAIN(FindReplaceTest)
#include "FindReplaceTest.moc"
