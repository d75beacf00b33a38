// Document pages: opening, marking, saving, renaming and closing scripts.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include <QFileSystemWatcher>

#include "app/Program.h"
#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "shared/Codec.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

// Each test gets a fresh project folder "p" holding a project file and an entry script main.lua,
// both GBK with CR LF endings, and the project is opened at once, so main.lua is page 0 and the
// only page. The optional config text is handed to the base fixture; the backup tests pass
// "备份文件=1\r\n", after which saves leave a ".bak" copy.
struct Fixture : test::ProgramFixture {
    // The project folder's path; helpers and tests build file paths as project + "/" + name.
    std::string project;

    explicit Fixture(const std::string& config = "") : ProgramFixture(config) {
        // Both files are written before OpenProject, since opening reads the entry file named
        // here; main.lua holds the same bytes as kOriginal.
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        folder.write("p/main.lua", utf8ToGbk("函数 入口()\r\n结束\r\n"));
        project = folder.file("p");
        // Opening puts the entry file in page 0, which every caption(0) check below relies on.
        program->projects().OpenProject(project);
    }
    Pages& pages() { return program->pages(); }
    // Follows the current tab, so after setCurrentIndex or NewDocument it is another page's
    // editor.
    EditorControl* editor() { return pages().currentEditor(); }
    QString caption(int i) { return pages().caption(i); }
    // Sends real key clicks to the current editor, so the page sees a user change, unlike setText,
    // which the page treats as loaded text.
    void type(const QString& text) { QTest::keyClicks(editor(), text); }
    QStringList outputLines() const {
        // Empty lines are skipped, so a cleared or untouched output pane gives an empty list.
        return w()->outputPane()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    /// Makes writing `name` in the project fail: a folder stands in the file's place
    /// (a read-only folder would not stop root).
    void blockWriting(const std::string& name) {
        // The file is removed first because create_directory would not replace it; a folder in its
        // place makes opening it for writing fail for any user.
        std::filesystem::remove(project + "/" + name);
        std::filesystem::create_directory(project + "/" + name);
    }
    /// Another program saves `name` of the project as editors and git do: a new file
    /// renamed over the old one, a moment later than the page read it.
    void writeElsewhere(const std::string& name, const std::string& bytes) {
        // The temporary file sits in the project folder, so the rename below stays on one file
        // system and swaps the whole file in one step.
        const std::string path = project + "/" + name;
        folder.write("p/elsewhere.tmp", bytes);
        // Two seconds later than now, so a check by modification time sees a newer file even when
        // page load and write fall in the same second.
        shiftTime(project + "/elsewhere.tmp", 2);
        // The rename gives the path a new inode, the way other editors save, which is the case the
        // file watcher must survive.
        std::filesystem::rename(project + "/elsewhere.tmp", path);
    }
    /// Moves the modification time of `path` by `seconds`.
    static void shiftTime(const std::string& path, int seconds) {
        // Zero-initialised so the times are defined even if stat fails.
        struct stat st {};
        ::stat(path.c_str(), &st);
        // times[0] is the access time, kept as it was; times[1] is the modification time, the only
        // one moved.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        times[1].tv_sec += seconds;
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    // An empty QString when the status bar shows nothing, which the tests use to prove nothing was
    // reported.
    QString statusMessage() const { return w()->statusBar()->message(); }
    // Raw bytes of main.lua, compared against GBK bytes such as kOriginal.
    std::string mainFile() const { return folder.read("p/main.lua"); }
};

/// One way of changing a page's text besides typing.
struct TextChange {
    const char* name;
    void (*make)(EditorControl& editor);
};
// Every entry must alter the text of main.lua, or the check that the text changed fails before the
// mark is tested.
const TextChange kChanges[] = {
    {"typed", [](EditorControl& e) { QTest::keyClicks(&e, QStringLiteral("x")); }},
    {"pasted",
     [](EditorControl& e) {
         // The clipboard is the application's global one, so the text is set right before pasting.
         QApplication::clipboard()->setText(QStringLiteral("粘贴"));
         e.paste();
     }},
    {"cut",
     [](EditorControl& e) {
         // The whole text is cut, leaving an empty page that surely differs from the loaded one.
         e.selectAll();
         e.cut();
     }},
    {"deleted", [](EditorControl& e) { QTest::keyClick(&e, Qt::Key_Delete); }},
    {"replaced",
     [](EditorControl& e) {
         e.selectAll();
         e.replaceSelectedText(QStringLiteral("局部"));
     }},
    {"dropped",
     [](EditorControl& e) {
         // The drag enter, move and drop are sent in the order a real drag produces them, all at
         // (5, 5) near the top left of the viewport, inside the first line.
         QMimeData data;
         data.setText(QStringLiteral("拖入"));
         QWidget* view = e.viewport();
         QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(view, &enter);
         QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(view, &move);
         QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(view, &drop);
     }},
};

// The same bytes the fixture writes to main.lua, used to prove the file was written back with the
// page's original text.
const std::string kOriginal = utf8ToGbk("函数 入口()\r\n结束\r\n");
// ASCII only, so its bytes read the same as GBK or UTF-8 and QString::fromStdString can compare it
// with the editor's text.
const std::string kOtherEdit = "BEDIT=2\r\n";

}  // namespace

// Each slot builds its own Fixture, so pages, files and answers are not shared between tests; the
// clipboard and the application are.
class PagesTest : public QObject {
    Q_OBJECT
private slots:
    // Turned off once for the whole run, before any test builds its windows.
    void initTestCase() { kit::setEffectsEnabled(false); }

    void theEntryFileIsTheFirstPage() {
        Fixture f;
        QCOMPARE(f.pages().count(), 1);
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.editor()->text(), QStringLiteral("函数 入口()\r\n结束\r\n"));
        // Loading is not an undoable step: undo can never take a freshly opened page back to
        // empty.
        QVERIFY(!f.editor()->isUndoAvailable());
        // The same file again changes nothing, not even the selection.
        f.pages().NewDocument();
        QCOMPARE(f.pages().currentIndex(), 1);
        // main.lua is open already: the count stays 2 and page 1 stays current.
        f.pages().OpenPage(f.project + "/main.lua", true);
        QCOMPARE(f.pages().count(), 2);
        QCOMPARE(f.pages().currentIndex(), 1);
        f.pages().NewDocument();
        QCOMPARE(f.caption(1), QStringLiteral("新建文档.lua"));
        // Two new documents carry the same caption; captions are not made unique.
        QCOMPARE(f.caption(2), QStringLiteral("新建文档.lua"));
    }

    void showingAScriptAtALine() {
        Fixture f;
        f.folder.write("p/lib.lua", utf8ToGbk("甲 = 1\r\n局部 名字 = \"墨羽\"\r\n乙 = 2\r\n"));
        f.pages().NewDocument();
        // Not open yet: opened, made current, the caret on the line.
        QVERIFY(f.pages().ShowScriptAt(f.project + "/lib.lua", 2));
        QCOMPARE(f.pages().count(), 3);
        QCOMPARE(f.caption(f.pages().currentIndex()), QStringLiteral("lib.lua"));
        int line = -1, index = -1;
        f.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 1);
        QCOMPARE(index, 0);
        // The line is marked for a moment.
        const auto marked = [&f](long position) {
            f.editor()->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, 9L);
            return f.editor()->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, 9UL, position) != 0;
        };
        const long secondLine = f.editor()->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 1UL);
        QVERIFY(marked(secondLine) && marked(secondLine + 3) && !marked(0));
        // The mark is cleared by the program after a while; QTRY keeps processing events and
        // polling for up to 3000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!marked(secondLine), 3000);
        // Open already: shown, not opened twice; a byte range of the line selected.
        f.program->workstation()->workTab()->setCurrentIndex(0);
        QVERIFY(f.pages().ShowScriptAt(f.project + "/lib.lua", 2, int(std::string("局部 ").size()),
                                       int(std::string("名字").size())));
        QCOMPARE(f.pages().count(), 3);
        QCOMPARE(f.editor()->selectedText(), QStringLiteral("名字"));
        // A line past the end goes to the last line; a range past the line's end stops there.
        QVERIFY(f.pages().ShowScriptAt(f.project + "/lib.lua", 99, 2, 50));
        f.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, f.editor()->lines() - 1);
        // A file that cannot be read shows nothing.
        QVERIFY(!f.pages().ShowScriptAt(f.project + "/missing.lua", 1));
        QCOMPARE(f.pages().count(), 3);
    }

    void everyChangeMarksThePage_data() {
        QTest::addColumn<int>("change");
        // One row per entry of kChanges, tagged with its name and carrying its index.
        for (std::size_t i = 0; i < std::size(kChanges); ++i) QTest::newRow(kChanges[i].name) << int(i);
    }

    void everyChangeMarksThePage() {
        QFETCH(int, change);
        Fixture f;
        f.pages().NewDocument();
        // main.lua is made current and focused so key clicks, paste and drop reach its editor.
        f.program->workstation()->workTab()->setCurrentIndex(0);
        f.editor()->setFocus();
        const QString saved = f.editor()->text();
        kChanges[change].make(*f.editor());
        // Guards the rest: a change that left the text as it was would prove nothing about
        // marking.
        QVERIFY(f.editor()->text() != saved);
        QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));
        QCOMPARE(f.caption(1), QStringLiteral("新建文档.lua"));
        // The project's modified flag follows whether any page holds unsaved changes.
        QCOMPARE(f.state.project.modified, true);
        QVERIFY(f.pages().hasUnsavedChanges(0));
        // Undone back to the file's text: nothing left to save; redone: marked again.
        while (f.editor()->isUndoAvailable()) f.editor()->undo();
        QCOMPARE(f.editor()->text(), saved);
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.state.project.modified, false);
        QVERIFY(!f.pages().hasUnsavedChanges(0));
        f.editor()->redo();
        QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));
        QCOMPARE(f.state.project.modified, true);
        // Saved: the new text is the one undo comes back to.
        f.pages().SavePage();
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.state.project.modified, false);
        f.editor()->undo();
        QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));
        QCOMPARE(f.state.project.modified, true);
        f.editor()->redo();
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.state.project.modified, false);
    }

    void theMarkFollowsEachPage() {
        Fixture f;
        f.pages().NewDocument();
        // "n" goes into the new document, page 1, which is current after NewDocument.
        f.type(QStringLiteral("n"));
        f.program->workstation()->workTab()->setCurrentIndex(0);
        f.type(QStringLiteral("m"));
        QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));
        QCOMPARE(f.caption(1), QStringLiteral("新建文档.lua(*)"));
        // The first page back to its text: the other one still keeps the project modified.
        f.editor()->undo();
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.state.project.modified, true);
        // The changed page closed unsaved: nothing is left to save.
        f.program->workstation()->workTab()->setCurrentIndex(1);
        // "No" to the save question closes the page unsaved; main.lua becomes the only page.
        f.dialogs.messageAnswers = {kResultNo};
        f.pages().ClosePage();
        QCOMPARE(f.pages().count(), 1);
        QCOMPARE(f.state.project.modified, false);
        // A rename keeps the mark as the page's state, whatever the new name says.
        f.type(QStringLiteral("r"));
        f.pages().RenamePage();
        // RenamePage opens a window reached here through the page list; its field and button are
        // found by object name.
        kit::KitWindow* w = f.pages().renameWindow();
        w->findChild<QLineEdit*>(QStringLiteral("文档名称"))->setText(QStringLiteral("x.lua"));
        QTest::mouseClick(w->findChild<kit::KitButton*>(QStringLiteral("应用")), Qt::LeftButton);
        QCOMPARE(f.caption(0), QStringLiteral("x.lua(*)"));
        f.editor()->undo();
        // The typed name ends in "(*)", but after the undo the page is clean, so the caption is
        // "y.lua" with no mark.
        w->findChild<QLineEdit*>(QStringLiteral("文档名称"))->setText(QStringLiteral("y.lua(*)"));
        QTest::mouseClick(w->findChild<kit::KitButton*>(QStringLiteral("应用")), Qt::LeftButton);
        QCOMPARE(f.caption(0), QStringLiteral("y.lua"));
        // The test deletes the rename window itself at the end.
        delete w;
    }

    void savingCleansPunctuationAndKeepsABackup() {
        Fixture f("备份文件=1\r\n");
        // setText counts as loaded text, so the typed space below is what makes a change to save.
        f.editor()->setText(QStringLiteral("甲＝（１＋２）－“字”\r\n"));
        f.type(QStringLiteral(" "));
        f.pages().SavePage();
        QCOMPARE(f.lastMessage(), QStringLiteral("当前文档保存成功！"));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconInformation));
        // On disk the full-width equals sign, brackets, plus, minus and curly quotes become ASCII,
        // while the full-width digits are kept.
        QCOMPARE(gbkToUtf8(f.folder.read("p/main.lua")), std::string(" 甲=(１+２)-\"字\"\r\n"));
        QCOMPARE(f.editor()->text(), QStringLiteral(" 甲＝（１＋２）－“字”\r\n"));  // the editor keeps its text
        // The backup holds the file as it was before this save, the original GBK text.
        QCOMPARE(gbkToUtf8(f.folder.read("p/main.lua.bak")), std::string("函数 入口()\r\n结束\r\n"));
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.state.project.modified, false);
    }

    void filesKeepTheirEncoding() {
        Fixture f;
        f.folder.write("p/utf8.lua", "局部 名 = \"墨羽\"\n");
        // These bytes make the program show one notice on opening, as checked below.
        f.folder.write("p/odd.lua", "x = '\xff\xfe'\n");
        f.pages().OpenPage(f.project + "/utf8.lua", true);
        f.pages().SavePage();
        // A UTF-8 file is saved as UTF-8, not turned into GBK.
        QCOMPARE(f.folder.read("p/utf8.lua"), std::string("局部 名 = \"墨羽\"\n"));  // still UTF-8
        f.dialogs.messages.clear();
        f.pages().OpenPage(f.project + "/odd.lua", true);
        QCOMPARE(f.dialogs.messages.size(), size_t(1));  // the notice
        f.pages().SavePage();
        // Saved byte for byte as read, even with the bytes that raised the notice.
        QCOMPARE(f.folder.read("p/odd.lua"), std::string("x = '\xff\xfe'\n"));  // byte for byte
        // A character GBK cannot hold is not lost: the file is written as UTF-8.
        f.pages().OpenPage(f.project + "/main.lua", true);
        f.pages().NewDocument();
        // page 0's editor is set directly while page 2 is current; the switch back to page 0 then
        // makes it the page SavePage writes.
        f.pages().page(0)->editor->setText(QStringLiteral("😀"));
        f.program->workstation()->workTab()->setCurrentIndex(0);
        f.pages().SavePage();
        QCOMPARE(f.folder.read("p/main.lua"), std::string("😀"));
    }

    void unshowableFilesAreReadOnlyAndNeverWritten_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        static const char zero[] = "-- 甲\r\nlocal a = 1\0\r\nlocal b = 2 -- after it\r\n";
        static const char chunk[] = "\x1bLJ\x02\x0a\x00\x05\x01\x02print\x00\x01";
        // sizeof minus one drops only the literal's final terminator and keeps the embedded zero
        // byte, which a plain const char* constructor would stop at.
        QTest::newRow("zero byte") << QByteArray(zero, sizeof zero - 1) << QStringLiteral("零字节");
        QTest::newRow("precompiled chunk") << QByteArray(chunk, sizeof chunk - 1) << QStringLiteral("字节码");
    }

    void unshowableFilesAreReadOnlyAndNeverWritten() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        Fixture f("备份文件=1\r\n");
        f.folder.write("p/bin.lua", content.toStdString());
        f.dialogs.messages.clear();
        f.pages().OpenPage(f.project + "/bin.lua", true);
        // Exactly one information box on opening, naming the reason and saying the page is
        // read-only.
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconInformation));
        QVERIFY2(f.lastMessage().contains(reason) && f.lastMessage().contains(QStringLiteral("只读")),
                 qPrintable(f.lastMessage()));
        QVERIFY(f.editor()->isReadOnly());
        // The zero byte is shown as a visible symbol in place, and the text after it is still in
        // the page.
        QVERIFY(f.editor()->text().contains(QStringLiteral("␀")));  // shown where it stands, not cut there
        f.type(QStringLiteral("x"));
        // The editor is read-only: typing adds nothing and leaves the page clean.
        QVERIFY(!f.editor()->text().contains(QLatin1Char('x')));
        QCOMPARE(f.caption(1), QStringLiteral("bin.lua"));
        QCOMPARE(f.state.project.modified, false);
        // Saving all (F5, Ctrl+Shift+S, autosave), saving the page and closing leave it as it was.
        f.program->commands()[CommandId::SaveAllPages]();
        QVERIFY(f.outputLines().isEmpty());
        f.dialogs.messages.clear();
        // Saving the page itself says only that it is read-only, one box, and leaves no unsaved
        // change behind.
        f.pages().SavePage();
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        QVERIFY(f.lastMessage().contains(QStringLiteral("只读")));
        QVERIFY(!f.pages().hasUnsavedChanges(1));
        // Closing the project asks no save question for the page, so the count of boxes stays at
        // one.
        f.program->commands()[CommandId::CloseProject]();
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(f.dialogs.messages.size(), size_t(1));  // nothing asked on closing
        QCOMPARE(QByteArray::fromStdString(f.folder.read("p/bin.lua")), content);
        // Though backups are on, no ".bak" is made, because nothing is written.
        QVERIFY(!std::filesystem::exists(f.project + "/bin.lua.bak"));
    }

    void gbkNamedFilesAreSavedUnderTheirOwnName() {
        Fixture f("备份文件=1\r\n");
        // The file name is GBK bytes; the page keeps those bytes as its path and shows the decoded
        // name as caption.
        const std::string name = utf8ToGbk("甲乙.lua");
        f.folder.write("p/" + name, utf8ToGbk("局部 甲 = 1\r\n"));
        f.pages().OpenPage(f.project + "/" + name, true);
        QCOMPARE(f.caption(1), QStringLiteral("甲乙.lua"));
        QCOMPARE(f.pages().page(1)->path, f.project + "/" + name);
        QCOMPARE(f.editor()->text(), QStringLiteral("局部 甲 = 1\r\n"));
        // The caret goes to the document's end so the typed "2" follows the last line.
        f.editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        f.type(QStringLiteral("2"));
        f.pages().SavePage();
        QCOMPARE(f.lastMessage(), QStringLiteral("当前文档保存成功！"));
        QCOMPARE(gbkToUtf8(f.folder.read("p/" + name)), std::string("局部 甲 = 1\r\n2"));
        QCOMPARE(gbkToUtf8(f.folder.read("p/" + name + ".bak")), std::string("局部 甲 = 1\r\n"));
        std::set<std::string> files;
        // Every entry of the project folder is collected to prove the save wrote under the GBK
        // name and added no second file under another spelling of it.
        for (const auto& e : std::filesystem::directory_iterator(f.project)) files.insert(e.path().filename().string());
        QCOMPARE(files, (std::set<std::string>{"Project.qmp", "main.lua", name, name + ".bak"}));  // no second file
    }

    void unchangedTextIsNotWrittenAgain() {
        Fixture f;
        const std::string path = f.project + "/main.lua";
        struct stat before {};
        ::stat(path.c_str(), &before);
        const auto inode = before.st_ino;
        // Same bytes as on disk: the save leaves the file alone, and the inode is unchanged.
        f.pages().SaveAllPages();  // the same bytes: the file stays as it is
        struct stat after {};
        ::stat(path.c_str(), &after);
        QCOMPARE(after.st_ino, inode);
        // setText counts as loaded text, so "!" typed at the end is the change to save.
        f.editor()->setText(QStringLiteral("改了"));  // as loaded: no change of the user's yet
        f.editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        f.type(QStringLiteral("!"));
        f.pages().SaveAllPages();
        ::stat(path.c_str(), &after);
        // A changed save writes a temporary file and renames it over main.lua, so the inode
        // differs.
        QVERIFY(after.st_ino != inode);  // replaced through a temporary file
        QCOMPARE(gbkToUtf8(f.folder.read("p/main.lua")), std::string("改了!"));
    }

    void renamedPagesSaveToTheirPath() {
        Fixture f("备份文件=1\r\n");
        // "x.lua" exists before the rename, so the backup check below can show whose bytes it
        // keeps.
        f.folder.write("p/x.lua", "old x");
        f.pages().RenamePage();
        kit::KitWindow* w = f.pages().renameWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("新的文档名称 - Quillmoor beta 2"));
        w->findChild<QLineEdit*>(QStringLiteral("文档名称"))->setText(QStringLiteral("x.lua"));
        QTest::mouseClick(w->findChild<kit::KitButton*>(QStringLiteral("应用")), Qt::LeftButton);
        // Renaming sets the caption only; the page's path stays main.lua.
        QCOMPARE(f.caption(0), QStringLiteral("x.lua"));
        f.pages().RenamePage();  // open already: nothing new
        // While the rename window is open, RenamePage returns the same window.
        QCOMPARE(f.pages().renameWindow(), w);
        f.editor()->setText(QStringLiteral("新"));
        f.pages().SavePage();
        // The text goes to the page's path, main.lua, while the backup is made under the caption's
        // name, holding the old bytes of x.lua.
        QCOMPARE(gbkToUtf8(f.folder.read("p/main.lua")), std::string("新"));  // the page's path
        QCOMPARE(f.folder.read("p/x.lua.bak"), std::string("old x"));          // the caption's name
        delete w;
    }

    void failedSavesAreReportedWithTheirReason() {
        Fixture f;
        f.type(QStringLiteral("z"));
        // Typed first, then the file is blocked, so the page is marked and its save must fail.
        f.blockWriting("main.lua");
        // The pane names the project's file relative to it.
        const std::string line = "[编译信息] -> 文档未能保存：main.lua（";
        f.pages().SavePage();
        // Saving one page raises an error box.
        QCOMPARE(f.lastMessage(), QStringLiteral("位置错误！"));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconError));
        QCOMPARE(f.outputLines().size(), 1);
        QVERIFY2(f.outputLines()[0].startsWith(QString::fromStdString(line)), qPrintable(f.outputLines()[0]));
        // At least two characters must follow the prefix, so the line carries a reason after the
        // opening bracket.
        QVERIFY(f.outputLines()[0].size() > QString::fromStdString(line).size() + 1);  // the reason follows
        // The output tab, index 1 of the bottom tabs, is shown.
        QCOMPARE(f.w()->bottomTab()->currentIndex(), 1);                              // shown
        QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));  // still unsaved
        QCOMPARE(f.state.project.modified, true);
        // Saving all pages (F5, Ctrl+Shift+S, autosave) raises no box: one line a page.
        f.w()->outputPane()->clear();
        f.dialogs.messages.clear();
        // Saving all reports the failure only as one output line for the page and raises no box.
        f.pages().SaveAllPages();
        QVERIFY(f.dialogs.messages.empty());
        QCOMPARE(f.outputLines().size(), 1);
        QVERIFY(f.outputLines()[0].startsWith(QString::fromStdString(line)));
        QCOMPARE(f.state.project.modified, true);
    }

    void newDocumentsAreSavedWhereTheUserSays() {
        Fixture f;
        f.pages().NewDocument();
        f.editor()->setText(QStringLiteral("局部 甲 = "));
        f.editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        f.type(QStringLiteral("1"));
        // Cancelled: nothing saved, nothing said.
        f.pages().SavePage();
        QVERIFY(f.dialogs.messages.empty());
        QCOMPARE(f.caption(1), QStringLiteral("新建文档.lua(*)"));
        // The request is for saving, starts in the project folder, proposes the caption as file
        // name and offers a *.lua filter.
        const FileRequest asked = f.dialogs.fileRequests.back();
        QVERIFY(asked.save);
        QCOMPARE(asked.folder, f.project);
        QCOMPARE(QString::fromStdString(asked.fileName), QStringLiteral("新建文档.lua"));
        QVERIFY(QString::fromStdString(asked.filter).contains(QStringLiteral("*.lua")));
        // A name without an extension gets ".lua"; the page takes the file's name.
        const int listings = f.program->projects().listingsShown();
        // "敌人" has no extension, so the file is written as "敌人.lua" and the page takes that path
        // and caption.
        f.dialogs.fileAnswers = {f.project + "/敌人"};
        f.pages().SavePage();
        QCOMPARE(f.lastMessage(), QStringLiteral("当前文档保存成功！"));
        QCOMPARE(gbkToUtf8(f.folder.read("p/敌人.lua")), std::string("局部 甲 = 1"));
        QCOMPARE(f.caption(1), QStringLiteral("敌人.lua"));
        QCOMPARE(f.pages().page(1)->path, f.project + "/敌人.lua");
        QCOMPARE(f.state.project.modified, false);
        // The file tree shows the new file.
        QTRY_VERIFY(f.program->projects().listingsShown() > listings);
        QTreeWidgetItem* top = f.w()->fileTree()->topLevelItem(0);
        QStringList files;
        for (int i = 0; i < top->childCount(); ++i) files << top->child(i)->text(0);
        QVERIFY(files.contains(QStringLiteral("敌人.lua")));
        // Saved again: no question, the same file.
        f.type(QStringLiteral("2"));
        const std::size_t requests = f.dialogs.fileRequests.size();
        f.pages().SavePage();
        // The page now has a path: the second save asks for no file and writes to the same one.
        QCOMPARE(f.dialogs.fileRequests.size(), requests);
        QCOMPARE(gbkToUtf8(f.folder.read("p/敌人.lua")), std::string("局部 甲 = 12"));
    }

    void aNewDocumentNeverTakesAnotherFileSilently() {
        Fixture f;
        f.folder.write("p/b.lua", "old b");
        f.pages().NewDocument();
        f.type(QStringLiteral("n"));
        // The completed name is a file already: asked, and Enter keeps the old file.
        f.dialogs.fileAnswers = {f.project + "/b"};
        f.dialogs.messageAnswers = {kAnswerDefaultButton};
        f.pages().SavePage();
        QCOMPARE(f.dialogs.messages.back().kind, int(kBoxYesNo));
        // No is the default, so Enter keeps the old file and leaves the page unsaved.
        QCOMPARE(f.dialogs.messages.back().defaultResult, int(kResultNo));
        QVERIFY(f.lastMessage().contains(QStringLiteral("已经存在")));
        QCOMPARE(f.folder.read("p/b.lua"), std::string("old b"));
        QCOMPARE(f.caption(1), QStringLiteral("新建文档.lua(*)"));
        // A file open in another page is refused.
        f.dialogs.fileAnswers = {f.project + "/main"};
        f.pages().SavePage();
        QVERIFY(f.lastMessage().contains(QStringLiteral("已在另一个页面中打开")));
        QCOMPARE(gbkToUtf8(f.folder.read("p/main.lua")), std::string("函数 入口()\r\n结束\r\n"));
        // "是": replaced.
        f.dialogs.fileAnswers = {f.project + "/b"};
        // Yes replaces b.lua with the page's text and the page takes its name.
        f.dialogs.messageAnswers = {kResultYes};
        f.pages().SavePage();
        QCOMPARE(f.folder.read("p/b.lua"), std::string("n"));
        QCOMPARE(f.caption(1), QStringLiteral("b.lua"));
    }

    void savingAllPassesOverNewDocuments() {
        Fixture f;
        f.type(QStringLiteral("x"));
        f.pages().NewDocument();
        f.type(QStringLiteral("y"));
        // New documents without a path are passed over: no file dialog, no box and no output line.
        f.pages().SaveAllPages();
        QVERIFY(f.dialogs.messages.empty());
        QVERIFY(f.dialogs.fileRequests.empty());
        QVERIFY(f.outputLines().isEmpty());
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.caption(1), QStringLiteral("新建文档.lua(*)"));  // waits for its own save
        // The new document still holds a change, so the project stays modified.
        QCOMPARE(f.state.project.modified, true);
        QVERIFY(gbkToUtf8(f.folder.read("p/main.lua")).starts_with("x"));
    }

    void linesEndAsTheFileDoes_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("eol");
        QTest::newRow("CR LF file") << QByteArray("a\r\nb\r\n") << QByteArray("\r\n");
        QTest::newRow("LF file") << QByteArray("a\nb\n") << QByteArray("\n");
        // Two LF endings outnumber one CR LF, so LF is used.
        QTest::newRow("mostly LF") << QByteArray("a\r\nb\nc\n") << QByteArray("\n");
        // A file with no line end takes CR LF, the ending of new files.
        QTest::newRow("one line: as new files") << QByteArray("a") << QByteArray("\r\n");
    }

    void linesEndAsTheFileDoes() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, eol);
        Fixture f;
        f.folder.write("p/x.lua", content.toStdString());
        f.pages().OpenPage(f.project + "/x.lua", true);
        f.editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        // Return at the document's end, then a paste mixing LF and CR LF: both end their lines as
        // the file does.
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QApplication::clipboard()->setText(QStringLiteral("p\nq\r\nr"));
        f.editor()->paste();
        f.pages().SaveAllPages();
        // For "mostly LF": "a\r\nb\nc\n" + "\n" + "p\nq\nr"; the file's own lines are kept as they
        // were.
        const QByteArray expected = content + eol + "p" + eol + "q" + eol + "r";
        QCOMPARE(QByteArray::fromStdString(f.folder.read("p/x.lua")), expected);
        // A new document ends its lines with CR LF.
        f.pages().NewDocument();
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QCOMPARE(f.editor()->text(), QStringLiteral("\r\n"));
    }

    void closingPages() {
        Fixture f;
        f.pages().NewDocument();
        f.type(QStringLiteral("a"));
        // Cancel to the save question keeps the page open.
        f.dialogs.messageAnswers = {kResultCancel};
        f.pages().ClosePage();
        QCOMPARE(f.pages().count(), 2);  // kept open
        QVERIFY(f.lastMessage().contains(QStringLiteral("是否保存")));
        // Yes is the default, so Enter saves rather than losing the work.
        QCOMPARE(f.dialogs.messages.back().defaultResult, int(kResultYes));  // Enter keeps the work
        // "是" for a new document asks for its name; cancelling that keeps the page.
        f.dialogs.messageAnswers = {kResultYes};
        f.pages().ClosePage();
        QCOMPARE(f.pages().count(), 2);
        QCOMPARE(f.dialogs.fileRequests.size(), size_t(1));
        // No closes the page unsaved; one tab is left.
        f.dialogs.messageAnswers = {kResultNo};
        f.pages().ClosePage();
        QCOMPARE(f.pages().count(), 1);
        QCOMPARE(f.program->workstation()->workTab()->count(), 1);
        // Closing the last page closes the project.
        f.pages().ClosePage();
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(f.program->workstation()->workTab()->count(), 1);
        QCOMPARE(f.caption(0), QString());
    }

    void savingAllNeverPutsBackAnOldText() {
        Fixture f;
        // Another editor saves the script; the workstation has not looked yet.
        f.writeElsewhere("main.lua", kOtherEdit);
        QVERIFY(f.pages().SaveAllPages());
        QVERIFY(f.dialogs.messages.empty());
        // The page had no changes, so saving all did not write its older text over the file.
        QCOMPARE(f.mainFile(), kOtherEdit);  // the unchanged page wrote nothing
        QCOMPARE(f.editor()->text(), QString::fromStdString(kOtherEdit));  // and follows its file
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.statusMessage(), QStringLiteral("已重新载入在别处修改的文件：main.lua"));
        // The status label's accessible description carries the same text as the status bar.
        QCOMPARE(f.w()->statusBar()->findChild<QLabel*>(QStringLiteral("状态消息"))->accessibleDescription(),
                 f.statusMessage());
    }

    void aFileChangedElsewhereIsNotOverwrittenUnasked_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");  // what saving all pages returns
        QTest::addColumn<bool>("mineWritten");
        // Columns: the answer to the conflict box, what SaveAllPages returns, and whether the
        // page's text ends up on disk.
        QTest::newRow("Enter: the disk's version") << int(kAnswerDefaultButton) << true << false;
        QTest::newRow("保留我的修改") << int(kResultKeepMine) << true << true;
        QTest::newRow("Escape: cancelled") << int(kAnswerEscape) << false << false;
    }

    void aFileChangedElsewhereIsNotOverwrittenUnasked() {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        QFETCH(bool, mineWritten);
        Fixture f;
        f.type(QStringLiteral("A"));
        const QString mine = f.editor()->text();
        // The page holds "A" and the file is now replaced by kOtherEdit, so saving must ask which
        // to keep.
        f.writeElsewhere("main.lua", kOtherEdit);
        f.dialogs.messageAnswers = {answer};
        QCOMPARE(f.pages().SaveAllPages(), saved);
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        const MessageBoxRequest& asked = f.dialogs.messages.back();
        QVERIFY2(f.lastMessage().startsWith(QStringLiteral("文件已在别处修改：")), qPrintable(f.lastMessage()));
        QStringList buttons;
        for (const MessageBoxButton& b : asked.buttons) buttons << QString::fromStdString(b.text);
        QCOMPARE(buttons, (QStringList{"用磁盘上的版本", "保留我的修改", "取消"}));
        // The disk's version is the default for Enter, and Escape means cancel.
        QCOMPARE(asked.defaultResult, int(kResultUseDisk));
        QCOMPARE(asked.escapeResult, int(kResultCancel));
        QCOMPARE(asked.icon, int(kIconWarning));
        if (mineWritten) {
            QCOMPARE(f.mainFile(), utf8ToGbk(mine.toStdString()));
            QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        } else {
            QCOMPARE(f.mainFile(), kOtherEdit);
        }
        if (answer == kAnswerDefaultButton) {
            // The page took the disk's text; its own edits are one undo away.
            QCOMPARE(f.editor()->text(), QString::fromStdString(kOtherEdit));
            QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
            QVERIFY(!f.pages().hasUnsavedChanges(0));
            QCOMPARE(f.state.project.modified, false);
            f.editor()->undo();
            QCOMPARE(f.editor()->text(), mine);
        }
        // Cancelled: the page keeps its text and mark, and the file keeps the other edit.
        if (!saved) {
            QCOMPARE(f.editor()->text(), mine);
            QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));
            QCOMPARE(f.state.project.modified, true);
        }
        // Whatever was chosen, the next save asks no more about this change.
        f.dialogs.messages.clear();
        f.type(QStringLiteral("B"));
        f.dialogs.messageAnswers = {kResultKeepMine};
        QVERIFY(f.pages().SaveAllPages());
        // After the disk's version or keep-mine, no question is asked; after a cancel the next
        // save asks once more and is answered with keep-mine.
        QCOMPARE(f.dialogs.messages.size(), saved ? size_t(0) : size_t(1));
        // In every case the file ends up holding the page's text in GBK.
        QCOMPARE(f.mainFile(), utf8ToGbk(f.editor()->text().toStdString()));
    }

    void savingThePageAsksToo() {
        Fixture f;
        f.writeElsewhere("main.lua", kOtherEdit);
        // Ctrl+S on a page without changes, before the change was noticed: asked, and
        // Escape writes nothing and says no success.
        f.dialogs.messageAnswers = {kAnswerEscape};
        f.pages().SavePage();
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        QVERIFY(f.lastMessage().startsWith(QStringLiteral("文件已在别处修改：")));
        QCOMPARE(f.mainFile(), kOtherEdit);
        f.dialogs.messageAnswers = {kResultKeepMine};
        f.pages().SavePage();
        QCOMPARE(f.lastMessage(), QStringLiteral("当前文档保存成功！"));
        // Keep-mine writes the page's text, which is still the original file's.
        QCOMPARE(f.mainFile(), kOriginal);
    }

    void theProgramsOwnSavesAreNoChangesElsewhere() {
        Fixture f("备份文件=1\r\n");
        f.type(QStringLiteral("x"));
        f.pages().SavePage();
        // The program's own write is no change elsewhere: checking the pages reports nothing.
        f.pages().CheckPagesOnDisk(true);
        QCOMPARE(f.statusMessage(), QString());
        f.type(QStringLiteral("y"));
        QVERIFY(f.pages().SaveAllPages());
        // A file only touched, or holding just what the page holds, is no change either.
        Fixture::shiftTime(f.project + "/main.lua", 5);
        f.type(QStringLiteral("z"));
        QVERIFY(f.pages().SaveAllPages());
        f.type(QStringLiteral("w"));
        // The file is replaced with exactly the page's text, so it is no change either.
        f.writeElsewhere("main.lua", utf8ToGbk(f.editor()->text().toStdString()));
        QVERIFY(f.pages().SaveAllPages());
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.dialogs.messages.size(), size_t(1));  // the first save's "当前文档保存成功！"
        QCOMPARE(f.statusMessage(), QString());
        // Each letter is typed at the caret after the previous one, at the start: "xyzw" before
        // the original text.
        QCOMPARE(gbkToUtf8(f.mainFile()), std::string("xyzw函数 入口()\r\n结束\r\n"));
    }

    void pagesFollowTheirFilesKeepingTheCaretLine() {
        Fixture f;
        f.folder.write("p/lib.lua", "a = 1\nb = 2\nc = 3\nd = 4\n");
        f.pages().OpenPage(f.project + "/lib.lua", true);
        f.editor()->setCursorPosition(2, 3);
        f.writeElsewhere("lib.lua", "a = 10\nb = 2\nc = 30\nd = 4\n");
        f.pages().CheckPagesOnDisk();
        QCOMPARE(f.editor()->text(), QStringLiteral("a = 10\nb = 2\nc = 30\nd = 4\n"));
        int line = -1, index = -1;
        f.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 2);
        QCOMPARE(index, 3);
        QCOMPARE(f.caption(1), QStringLiteral("lib.lua"));
        QVERIFY(!f.pages().hasUnsavedChanges(1));
        QCOMPARE(f.statusMessage(), QStringLiteral("已重新载入在别处修改的文件：lib.lua"));
        // One undo step brings back what was shown; that is then a change of the page's.
        f.editor()->undo();
        QCOMPARE(f.editor()->text(), QStringLiteral("a = 1\nb = 2\nc = 3\nd = 4\n"));
        QVERIFY(f.pages().hasUnsavedChanges(1));
        f.editor()->redo();
        // A page with changes keeps them: the change elsewhere is said, once.
        f.type(QStringLiteral("#"));
        f.writeElsewhere("lib.lua", "other\n");
        // A page with changes keeps them, and the status bar says the file changed elsewhere.
        f.pages().CheckPagesOnDisk();
        QVERIFY(f.editor()->text().contains(QLatin1Char('#')));
        QCOMPARE(f.statusMessage(),
                 QStringLiteral("文件已在别处修改：lib.lua（页面中有未保存的修改，保存时会询问用哪个版本）"));
        f.w()->statusBar()->showMessage(QString(), 0);
        // The status is cleared and checked again: the same change is not reported twice, and the
        // file is left as written elsewhere.
        f.pages().CheckPagesOnDisk(true);
        QCOMPARE(f.statusMessage(), QString());
        QCOMPARE(f.folder.read("p/lib.lua"), std::string("other\n"));
    }

    void filesDeletedElsewhere() {
        Fixture f;
        f.folder.write("p/a.lua", "a = 1\n");
        f.pages().OpenPage(f.project + "/a.lua", true);
        std::filesystem::remove(f.project + "/a.lua");
        // An unchanged page keeps its text and is not written back by saving all.
        f.pages().CheckPagesOnDisk();
        QCOMPARE(f.editor()->text(), QStringLiteral("a = 1\n"));
        QCOMPARE(f.statusMessage(), QStringLiteral("文件已不在磁盘上：a.lua（页面保留其文字）"));
        QVERIFY(f.pages().SaveAllPages());
        // Saving all does not recreate the file for a page without changes.
        QVERIFY(!std::filesystem::exists(f.project + "/a.lua"));
        QVERIFY(f.dialogs.messages.empty());
        // A page with changes is written back.
        f.type(QStringLiteral("b"));
        QVERIFY(f.pages().SaveAllPages());
        // With a change, saving all writes the file back at its path.
        QCOMPARE(f.folder.read("p/a.lua"), std::string("ba = 1\n"));
        QVERIFY(f.dialogs.messages.empty());
        // So is one the user saves.
        std::filesystem::remove(f.project + "/a.lua");
        // Saving the page writes it back too, after the file is removed again.
        f.pages().SavePage();
        QCOMPARE(f.lastMessage(), QStringLiteral("当前文档保存成功！"));
        QCOMPARE(f.folder.read("p/a.lua"), std::string("ba = 1\n"));
    }

    void autosaveAsksNobody() {
        Fixture f;
        f.type(QStringLiteral("A"));
        f.writeElsewhere("main.lua", kOtherEdit);
        // An autosave asks no question and does not write over the other edit; the page stays
        // marked and the status bar says why.
        QVERIFY(f.pages().SaveAllPages(SaveKind::Autosave));
        QVERIFY(f.dialogs.messages.empty());
        QCOMPARE(f.mainFile(), kOtherEdit);
        QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));
        QCOMPARE(f.statusMessage(),
                 QStringLiteral("文件已在别处修改，自动保存没有写入：main.lua（保存时会询问用哪个版本）"));
    }

    void closingWithAFileChangedElsewhere() {
        Fixture f;
        f.type(QStringLiteral("A"));
        f.writeElsewhere("main.lua", kOtherEdit);
        // "是" to the closing question, then Escape to the file's: nothing closes.
        f.dialogs.messageAnswers = {kResultYes, kAnswerEscape};
        QVERIFY(!f.program->projects().QueryCloseWorkstation());
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(f.mainFile(), kOtherEdit);
        // The disk's version: the page has nothing left to save, and the workstation closes.
        f.dialogs.messageAnswers = {kResultYes, kAnswerDefaultButton};
        QVERIFY(f.program->projects().QueryCloseWorkstation());
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(f.mainFile(), kOtherEdit);
    }

    void theWatcherSeesChangesMadeElsewhere() {
        Fixture f;
        const QString path = QString::fromStdString(f.project + "/main.lua");
        // The watcher holds both the file and its folder.
        QVERIFY(f.pages().watcher()->files().contains(path));
        QVERIFY(f.pages().watcher()->directories().contains(QString::fromStdString(f.project)));
        f.writeElsewhere("main.lua", kOtherEdit);
        QTRY_COMPARE(f.editor()->text(), QString::fromStdString(kOtherEdit));
        // Replaced by a rename, the file is watched again: a change in place is seen too.
        QTRY_VERIFY(f.pages().watcher()->files().contains(path));
        f.folder.write("p/main.lua", "CEDIT=3\r\n");
        QTRY_COMPARE(f.editor()->text(), QStringLiteral("CEDIT=3\r\n"));
        // Where no watch reports (a network folder), coming back to the program finds the change.
        f.pages().watcher()->removePaths(f.pages().watcher()->files() + f.pages().watcher()->directories());
        f.writeElsewhere("main.lua", "DEDIT=4\r\n");
        QCoreApplication::processEvents();
        // Events processed without a watch: the page still holds the old text.
        QCOMPARE(f.editor()->text(), QStringLiteral("CEDIT=3\r\n"));
        // The focus-window signal stands for coming back to the program and starts a check of the
        // pages.
        emit qGuiApp->focusWindowChanged(f.w()->windowHandle());
        QTRY_COMPARE(f.editor()->text(), QStringLiteral("DEDIT=4\r\n"));
        // A page that closes is no longer watched.
        f.pages().NewDocument();
        f.w()->workTab()->setCurrentIndex(0);
        // main.lua is closed while page 1 remains, so the project stays open and only that file's
        // watch goes.
        f.pages().ClosePage();
        QVERIFY(!f.pages().watcher()->files().contains(path));
    }

    void wordWrapForTheCurrentPage() {
        Fixture f;
        f.pages().NewDocument();
        // The toolbar action sets wrap mode 1 on the current page and stores "1" under the
        // word-wrap config key.
        f.program->workstation()->toolbarAction(17)->trigger();
        QCOMPARE(f.editor()->SendScintilla(QsciScintilla::SCI_GETWRAPMODE), 1L);
        QCOMPARE(f.state.readConfig(config::WordWrap), std::string("1"));
        const DocumentPage* first = f.pages().page(0);
        QCOMPARE(first->editor->SendScintilla(QsciScintilla::SCI_GETWRAPMODE), 0L);  // others keep theirs
        f.pages().NewDocument();
        // New pages take the wrap mode from the stored setting.
        QCOMPARE(f.editor()->SendScintilla(QsciScintilla::SCI_GETWRAPMODE), 1L);  // new pages follow the setting
    }
};

// Runs every private slot of PagesTest under an application object; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(PagesTest)
#include "PagesTest.moc"
