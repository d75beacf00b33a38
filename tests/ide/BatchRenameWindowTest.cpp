// The batch rename and text replace window: its controls, drops, renaming and replacing.
#include <QtTest>

#include <QLabel>
#include <QListWidget>
#include <QMimeData>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/Program.h"
#include "kit/DialogService.h"
#include "kit/Panels.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "support/ControlPlaces.h"
#include "support/ProgramFixture.h"
#include "tools/BatchRenameWindow.h"

using namespace qmr;

namespace {

// Each test builds its own Fixture, whose constructor opens the window and whose destructor
// deletes it, so no window carries over from one test to the next.
struct Fixture : test::ProgramFixture {
    // The test writes and reads the files it renames and rewrites in this folder.
    test::TempProgramFolder work;  // the user's files

    // The command opens the window, which the fixture then turns to its second tab, the text
    // replace page; renameRun switches back to tab 0 itself.
    Fixture() {
        program->commands()[CommandId::OpenBatchRename]();
        if (window()) window()->tabs()->setCurrentIndex(1);
    }
    // Deleting the single open window here means the next fixture's command creates a new one.
    ~Fixture() { delete BatchRenameWindow::openWindow(); }
    BatchRenameWindow* window() const { return BatchRenameWindow::openWindow(); }
    template <typename T>
    T* control(const char* name) const {
        // Controls are found by object name; a missing name gives nullptr, which type, check and
        // click dereference without a check.
        return window()->findChild<T*>(QString::fromUtf8(name));
    }
    void type(const char* edit, const std::string& text) const {
        control<QLineEdit>(edit)->setText(QString::fromStdString(text));
    }
    // Only ever ticks a box; tests untick one through setChecked(false) directly.
    void check(const char* box) const { control<kit::KitCheckBox>(box)->setChecked(true); }
    void click(const char* button) const { QTest::mouseClick(control<kit::KitButton>(button), Qt::LeftButton); }
    QString status() const { return window()->statusBar()->paneText(0); }
    QStringList items() const {
        QStringList texts;
        for (int i = 0; i < window()->fileList()->count(); ++i) texts << window()->fileList()->item(i)->text();
        return texts;
    }
    // Counts the "替换完成！" boxes; if any of them has another title or kind, it returns -1 so that no
    // expected count can match.
    int doneBoxes() const {
        int n = 0;
        for (const MessageBoxRequest& m : dialogs.messages) {
            if (m.text != "替换完成！") continue;
            if (m.title != "完成" || m.kind != kBoxOk) return -1;
            ++n;
        }
        return n;
    }
    /// Fills the replace page and presses "开始替换".
    void replace(const std::string& folder, const std::string& find, const std::string& with) {
        type("编辑框_路径", folder);
        type("编辑框_查找", find);
        type("编辑框_替换", with);
        click("按钮_执行替换");
    }
};

}  // namespace

class BatchRenameWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Turned off once, before every test.
    void initTestCase() { kit::setEffectsEnabled(false); }

    void controlsInTheirPlaces() {
        Fixture f;
        BatchRenameWindow* w = f.window();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("批量文件更名器 - Quillmoor beta 2"));
        QCOMPARE(w->size(), QSize(384, 311));
        QVERIFY(!w->captionButton(kit::kCaptionMaximise));
        QCOMPARE(w->tabs()->geometry(), QRect(16, 40, 352, 232));
        QCOMPARE(w->tabs()->accessibleName(), QStringLiteral("高级选择夹1"));
        QCOMPARE(w->tabs()->tabBar()->tabText(0), QStringLiteral("批量文件更名"));
        QCOMPARE(w->tabs()->tabBar()->tabText(1), QStringLiteral("批量文本替换"));
        QCOMPARE(w->statusBar()->geometry(), QRect(8, 281, 369, 20));
        // Each entry is an object name, its expected geometry and, where given, its text.
        test::checkControlPlaces(w, {
            {"列表框1", {10, 30, 333, 116}, ""},          {"编辑框1", {76, 180, 88, 20}, ""},
            {"编辑框2", {76, 204, 88, 20}, ""},           {"按钮1", {223, 178, 53, 44}, "开始"},
            {"按钮2", {289, 178, 53, 44}, "清空"},        {"添加文件…", {10, 150, 100, 24}, "添加文件…"},
            {"添加文件夹…", {116, 150, 110, 24}, "添加文件夹…"},        {"编辑框_路径", {62, 34, 200, 22}, ""},
            {"按钮_浏览", {266, 32, 72, 22}, "浏览"},     {"编辑框_查找", {62, 63, 200, 22}, ""},
            {"编辑框_替换", {62, 92, 200, 22}, ""},       {"按钮_执行替换", {267, 63, 71, 50}, "开始替换"},
            {"组合框_文件属性", {62, 124, 74, 20}},         {"选择框_子目录", {10, 155, 94, 24}, "包含子文件夹"},
            {"选择框_区分", {109, 155, 80, 24}, "区分大小写"}, {"选择框_备份", {201, 154, 80, 24}, "备份原文件"},
            {"标签1", {11, 181, 60, 20}, "欲替换文本"},   {"标签6", {8, 34, 60, 20}, "文件路径"},
        });
        // Stops here if a place check failed, since the lines below dereference controls that may
        // be missing.
        if (QTest::currentTestFailed()) return;
        for (const char* box : {"选择框_子目录", "选择框_区分", "选择框_备份"})
            QVERIFY(!f.control<QCheckBox>(box)->isChecked());
        auto* patterns = f.control<QComboBox>("组合框_文件属性");
        QCOMPARE(patterns->count(), 4);
        QCOMPARE(patterns->itemText(3), QStringLiteral("*.html"));
        QCOMPARE(patterns->currentText(), QStringLiteral("*.txt"));
        // Editable, so a pattern can be typed that is not among the four items, as
        // patternCaseAndTypedFileKind does.
        QVERIFY(patterns->isEditable());

        // A second launch brings the same window forward.
        f.program->commands()[CommandId::OpenBatchRename]();
        int windows = 0;
        // Counts every top-level window of this class, so a second instance would show up as 2.
        for (QWidget* top : QApplication::topLevelWidgets()) windows += qobject_cast<BatchRenameWindow*>(top) ? 1 : 0;
        QCOMPARE(windows, 1);
        QCOMPARE(f.window(), w);
    }

    void dropsAppendInOrderAndClear() {
        Fixture f;
        QListWidget* list = f.window()->fileList();
        // A path added before the drop must stay first, since drops append.
        f.window()->AddDroppedPath("/earlier");
        auto drop = [&](const QStringList& paths) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
            // Each drop also carries a non-file URL; the expected list below shows it is left out.
            urls << QUrl(QStringLiteral("https://example.org/not-a-file"));
            data.setUrls(urls);
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &enter);
            // The drag must be accepted on the viewport first, or the drop event that follows
            // would not reach the list.
            QVERIFY(enter.isAccepted());
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &dropped);
        };
        drop({"/c/3.txt", "/a/1.txt", "/b"});
        // The dropped paths keep their order, unsorted, after the earlier one.
        QCOMPARE(f.items(), (QStringList{"/earlier", "/c/3.txt", "/a/1.txt", "/b"}));
        f.click("按钮2");
        QCOMPARE(list->count(), 0);
    }

    void addFileAndFolderAppendAndTheHintShowsWhileEmpty() {
        Fixture f;
        f.window()->tabs()->setCurrentIndex(0);
        auto* hint = f.control<QLabel>("把文件拖到这里，或点「添加文件…」");
        QVERIFY(hint);
        QVERIFY(hint->isVisible());
        // Answers are used in order: the first press is cancelled and adds nothing, leaving the
        // hint shown; the second adds a.txt.
        f.dialogs.fileAnswers = {std::nullopt, f.work.file("a.txt")};
        f.click("添加文件…");
        QVERIFY(f.items().isEmpty());
        QVERIFY(hint->isVisible());
        f.click("添加文件…");
        // A folder is renamed like a file: it goes into the list itself.
        f.dialogs.folderAnswers = {std::nullopt, f.work.file("folder")};
        f.click("添加文件夹…");
        f.click("添加文件夹…");
        QCOMPARE(f.items(), (QStringList{QString::fromStdString(f.work.file("a.txt")),
                                         QString::fromStdString(f.work.file("folder"))}));
        // With items in the list the hint hides, and clearing the list shows it again.
        QVERIFY(!hint->isVisible());
        f.click("按钮2");
        QVERIFY(hint->isVisible());
    }

    void renameRun() {
        Fixture f;
        f.work.write("图片/图片1.png", "one");
        f.work.write("图片/b图片.png", "two");
        f.work.write("图片/taken.png", "three");
        f.work.write("图片/c图片.png", "four");
        QVERIFY(QDir().mkpath(QString::fromStdString(f.work.file("pic"))));
        const std::string root = f.work.path();
        for (const char* name : {"图片/图片1.png", "图片/b图片.png", "图片/c图片.png", "图片/taken.png"})
            f.window()->AddDroppedPath(root + name);
        // The text is replaced anywhere in the full path, so the folder "图片/" becomes "pic/" too,
        // moving every file into the folder made above, even taken.png, whose own name lacks the
        // text.
        f.type("编辑框1", "图片");
        f.type("编辑框2", "pic");
        f.window()->tabs()->setCurrentIndex(0);
        f.click("按钮1");
        // The folder part changed too: the files moved into "pic/".
        QCOMPARE(f.work.read("pic/pic1.png"), std::string("one"));
        QCOMPARE(f.work.read("pic/bpic.png"), std::string("two"));
        QCOMPARE(f.work.read("pic/cpic.png"), std::string("four"));
        QCOMPARE(f.work.read("pic/taken.png"), std::string("three"));
        QCOMPARE(f.items().size(), 4);  // the list is not updated

        // The same run again: every source is gone; and a target that exists is left untouched.
        f.click("按钮1");
        // A second run over the unchanged list finds all four old paths gone: 0 renamed and 4
        // failed.
        QCOMPARE(f.status(), QStringLiteral("已更名 0 个文件，4 个失败"));
        f.window()->ClearList();
        f.window()->AddDroppedPath(f.work.file("pic/cpic.png"));
        f.window()->AddDroppedPath(f.work.file("missing/x.png"));
        f.type("编辑框1", "cpic");
        f.type("编辑框2", "taken");
        // Renaming cpic.png to taken.png would land on an existing file, which counts as a failure
        // and is kept; missing/x.png lacks "cpic" and is counted on its own.
        f.click("按钮1");
        QCOMPARE(f.work.read("pic/taken.png"), std::string("three"));
        QCOMPARE(f.work.read("pic/cpic.png"), std::string("four"));
        QCOMPARE(f.status(), QStringLiteral("已更名 0 个文件，1 个失败，1 个不含欲替换文本"));
    }

    void replaceOverATree() {
        Fixture f;
        // A GBK file with CRLF line ends; the result below stays GBK and keeps the CRLF.
        const std::string gbk = utf8ToGbk("角色 = 创建(7)\r\n");
        f.work.write("t/a.txt", gbk);
        f.work.write("t/b.txt", "no match here");
        f.work.write("t/c.ini", "创建(1)");
        f.work.write("t/s1/d.txt", "名字 = 创建(8)\n");
        f.work.write("t/s2/e.txt", "创建(9)");
        f.check("选择框_子目录");
        f.check("选择框_备份");
        // $1 brings back the digits captured by the group; c.ini is left out because the default
        // pattern is *.txt, and b.txt, having no match, gets no backup.
        f.replace(f.work.file("t"), "创建\\((\\d+)\\)", "新建($1)");
        QCOMPARE(f.doneBoxes(), 3);  // one per folder
        QCOMPARE(f.work.read("t/a.txt"), utf8ToGbk("角色 = 新建(7)\r\n"));
        QCOMPARE(f.work.read("t/a.txt.bak"), gbk);
        QCOMPARE(f.work.read("t/s1/d.txt"), std::string("名字 = 新建(8)\n"));
        QCOMPARE(f.work.read("t/s2/e.txt"), std::string("新建(9)"));
        QCOMPARE(f.work.read("t/b.txt"), std::string("no match here"));
        QVERIFY(!pathExists(f.work.file("t/b.txt.bak")));
        QCOMPARE(f.work.read("t/c.ini"), std::string("创建(1)"));
        // The last file rewritten stays shown.
        QCOMPARE(f.status(), QString::fromStdString(f.work.file("t/s2/e.txt")));

        // Again, without sub-folders, the folder typed with its "/": the backups are taken now,
        // and a file holding a zero byte is not text.
        f.work.write("t/a.txt", "新建(1)");
        // The explicit length of 10 (6 bytes for 新建, the zero, 3 for "(2)") keeps the zero byte,
        // at which a plain C string would end.
        f.work.write("t/z.txt", std::string("新建\0(2)", 10));
        f.control<kit::KitCheckBox>("选择框_子目录")->setChecked(false);
        f.dialogs.messages.clear();
        // a.txt.bak is left from the first run, so a.txt is skipped and the backup still holds the
        // first original.
        f.replace(f.work.file("t/"), "新建", "x");
        QCOMPARE(f.doneBoxes(), 1);
        QCOMPARE(f.work.read("t/a.txt"), std::string("新建(1)"));
        QCOMPARE(f.work.read("t/a.txt.bak"), gbk);
        QCOMPARE(f.work.read("t/z.txt"), std::string("新建\0(2)", 10));
        QCOMPARE(f.status(), QStringLiteral("已替换 0 个文件，1 个因备份文件(.bak)已存在未替换，1 个含零字节(非文本)未处理"));
        QCOMPARE(f.window()->statusBar()->accessibleDescription(), f.status());
        // After the folders' boxes, one names each file left alone and why.
        QCOMPARE(f.lastMessage(), QString::fromStdString("以下文件没有替换：\r\n    " + f.work.file("t/a.txt") +
                                                         "：备份文件(.bak)已存在\r\n    " + f.work.file("t/z.txt") +
                                                         "：含零字节(非文本)\r\n"));
        // Longer than the bar: drawn cut in the middle, the whole text in the pane's
        // tooltip and accessible description.
        auto* pane = f.window()->statusBar()->findChild<QLabel*>(QStringLiteral("pane0"));
        // The status is wider than its pane, so the pane's tooltip and accessible description must
        // carry the whole text.
        QVERIFY(pane->fontMetrics().horizontalAdvance(f.status()) > pane->width());
        QCOMPARE(pane->toolTip(), f.status());
        QCOMPARE(pane->accessibleDescription(), f.status());
    }

    void readOnlyFilesAreNamedAndLinksStayLinks() {
        Fixture f;
        f.work.write("t/ro.txt", "旧");
        ::chmod(f.work.file("t/ro.txt").c_str(), 0444);
        f.work.write("real/file.txt", "旧");
        // The link in t/ points at a file outside the searched folder.
        QCOMPARE(::symlink(f.work.file("real/file.txt").c_str(), f.work.file("t/link.txt").c_str()), 0);
        f.check("选择框_备份");
        f.replace(f.work.file("t"), "旧", "新");
        // The read-only file is untouched and named; even the superuser's run leaves it alone.
        QCOMPARE(f.work.read("t/ro.txt"), std::string("旧"));
        QVERIFY(!pathExists(f.work.file("t/ro.txt.bak")));
        QCOMPARE(f.lastMessage(),
                 QString::fromStdString("以下文件没有替换：\r\n    " + f.work.file("t/ro.txt") + "：文件是只读的\r\n"));
        // The linked file counts as the one replaced; the read-only file counts as the one that
        // could not be read or written.
        QCOMPARE(f.status(), QStringLiteral("已替换 1 个文件，1 个无法读写未替换"));
        // The link still leads to its file, which holds the new text; the backup is a copy.
        QVERIFY(std::filesystem::is_symlink(f.work.file("t/link.txt")));
        QCOMPARE(f.work.read("real/file.txt"), std::string("新"));
        // The backup of a link is a regular file holding the old text, not another link.
        QVERIFY(!std::filesystem::is_symlink(f.work.file("t/link.txt.bak")));
        QCOMPARE(f.work.read("t/link.txt.bak"), std::string("旧"));
    }

    void patternCaseAndTypedFileKind() {
        Fixture f;
        f.work.write("Game.lua", "Print(1) print(2)");
        // The typed pattern replaces the combo's text and picks only Game.lua.
        f.control<QComboBox>("组合框_文件属性")->setEditText(QStringLiteral("*.lua"));
        f.replace(f.work.path(), "print", "输出");
        // An ASCII file counts as GBK: the new text is written in GBK.
        QCOMPARE(f.work.read("Game.lua"), utf8ToGbk("输出(1) 输出(2)"));
        f.check("选择框_区分");
        f.work.write("Game.lua", "Print(1) print(2)");
        f.replace(f.work.path(), "print", "输出");
        QCOMPARE(f.work.read("Game.lua"), utf8ToGbk("Print(1) 输出(2)"));
    }

    void invalidOrEmptyPatternChangesNothing() {
        Fixture f;
        f.work.write("a.txt", "abc");
        // An empty search text does nothing and shows no box at all.
        f.replace(f.work.path(), "", "x");
        QVERIFY(f.dialogs.messages.empty());
        // An unbalanced group gives exactly one error box and leaves the file as it was.
        f.replace(f.work.path(), "a(b", "x");
        QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
        QVERIFY(f.lastMessage().startsWith(QStringLiteral("查找内容不是有效的正则表达式")));
        QCOMPARE(f.dialogs.messages[0].icon, int(kIconError));
        QCOMPARE(f.work.read("a.txt"), std::string("abc"));
    }

    void browseWritesTheTrimmedFolder() {
        Fixture f;
        // The first answer, padded with spaces, is written trimmed; the second press is cancelled
        // and empties the field.
        f.dialogs.folderAnswers = {std::string("  /some/folder "), std::nullopt};
        f.click("按钮_浏览");
        QCOMPARE(f.dialogs.folderRequests.at(0).title, std::string("请选择工程保存路径！"));
        QCOMPARE(f.control<QLineEdit>("编辑框_路径")->text(), QStringLiteral("/some/folder"));
        f.click("按钮_浏览");
        QCOMPARE(f.control<QLineEdit>("编辑框_路径")->text(), QString());
    }
};

QTEST_MAIN(BatchRenameWindowTest)
#include "BatchRenameWindowTest.moc"
