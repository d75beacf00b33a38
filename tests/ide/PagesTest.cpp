// Document pages: opening, marking, saving, renaming and closing scripts.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>

#include <sys/stat.h>

#include "app/Program.h"
#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "platform/Codec.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

struct Fixture : test::ProgramFixture {
    std::string project;

    explicit Fixture(const std::string& config = "") : ProgramFixture(config) {
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        folder.write("p/main.lua", utf8ToGbk("函数 入口()\r\n结束\r\n"));
        project = folder.file("p");
        program->projects().OpenProject(project);
    }
    Pages& pages() { return program->pages(); }
    EditorControl* editor() { return pages().currentEditor(); }
    QString caption(int i) { return pages().caption(i); }
    void type(const QString& text) { QTest::keyClicks(editor(), text); }
};

}  // namespace

class PagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void theEntryFileIsTheFirstPage() {
        Fixture f;
        QCOMPARE(f.pages().count(), 1);
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.editor()->text(), QStringLiteral("函数 入口()\r\n结束\r\n"));
        QVERIFY(!f.editor()->isUndoAvailable());
        // The same file again changes nothing, not even the selection.
        f.pages().NewDocument();
        QCOMPARE(f.pages().currentIndex(), 1);
        f.pages().OpenPage(f.project + "/main.lua", true);
        QCOMPARE(f.pages().count(), 2);
        QCOMPARE(f.pages().currentIndex(), 1);
        f.pages().NewDocument();
        QCOMPARE(f.caption(1), QStringLiteral("新建文档.lua"));
        QCOMPARE(f.caption(2), QStringLiteral("新建文档.lua"));
    }

    void typingMarksPastingDoesNot() {
        Fixture f;
        f.editor()->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("粘贴"));
        f.editor()->paste();
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.state.project.modified, 0);
        f.type(QStringLiteral("x"));
        QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));
        QCOMPARE(f.state.project.modified, 1);
        f.type(QStringLiteral("y"));
        QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));
    }

    void savingCleansPunctuationAndKeepsABackup() {
        Fixture f("备份文件=1\r\n");
        f.editor()->setText(QStringLiteral("甲＝（１＋２）－“字”\r\n"));
        f.type(QStringLiteral(" "));
        f.pages().SavePage();
        QCOMPARE(f.lastMessage(), QStringLiteral("当前文档保存成功！"));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconInformation));
        QCOMPARE(gbkToUtf8(f.folder.read("p/main.lua")), std::string(" 甲=(１+２)-\"字\"\r\n"));
        QCOMPARE(f.editor()->text(), QStringLiteral(" 甲＝（１＋２）－“字”\r\n"));  // the editor keeps its text
        QCOMPARE(gbkToUtf8(f.folder.read("p/main.lua.bak")), std::string("函数 入口()\r\n结束\r\n"));
        QCOMPARE(f.caption(0), QStringLiteral("main.lua"));
        QCOMPARE(f.state.project.modified, 0);
    }

    void filesKeepTheirEncoding() {
        Fixture f;
        f.folder.write("p/utf8.lua", "局部 名 = \"墨羽\"\n");
        f.folder.write("p/odd.lua", "x = '\xff\xfe'\n");
        f.pages().OpenPage(f.project + "/utf8.lua", true);
        f.pages().SavePage();
        QCOMPARE(f.folder.read("p/utf8.lua"), std::string("局部 名 = \"墨羽\"\n"));  // still UTF-8
        f.dialogs.messages.clear();
        f.pages().OpenPage(f.project + "/odd.lua", true);
        QCOMPARE(f.dialogs.messages.size(), size_t(1));  // the notice
        f.pages().SavePage();
        QCOMPARE(f.folder.read("p/odd.lua"), std::string("x = '\xff\xfe'\n"));  // byte for byte
        // A character GBK cannot hold is not lost: the file is written as UTF-8.
        f.pages().OpenPage(f.project + "/main.lua", true);
        f.pages().NewDocument();
        f.pages().page(0)->editor->setText(QStringLiteral("😀"));
        f.program->workstation()->workTab()->setCurrentIndex(0);
        f.pages().SavePage();
        QCOMPARE(f.folder.read("p/main.lua"), std::string("😀"));
    }

    void unchangedTextIsNotWrittenAgain() {
        Fixture f;
        const std::string path = f.project + "/main.lua";
        struct stat before {};
        ::stat(path.c_str(), &before);
        const auto inode = before.st_ino;
        f.pages().SaveAllPages();  // the same bytes: the file stays as it is
        struct stat after {};
        ::stat(path.c_str(), &after);
        QCOMPARE(after.st_ino, inode);
        f.editor()->setText(QStringLiteral("改了"));
        f.pages().SaveAllPages();
        ::stat(path.c_str(), &after);
        QVERIFY(after.st_ino != inode);  // replaced through a temporary file
        QCOMPARE(gbkToUtf8(f.folder.read("p/main.lua")), std::string("改了"));
    }

    void renamedPagesSaveToTheirPath() {
        Fixture f("备份文件=1\r\n");
        f.folder.write("p/x.lua", "old x");
        f.pages().RenamePage();
        kit::KitWindow* w = f.pages().renameWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("新的文档名称 - Quillmoor beta 2"));
        w->findChild<QLineEdit*>(QStringLiteral("文档名称"))->setText(QStringLiteral("x.lua"));
        QTest::mouseClick(w->findChild<kit::KitButton*>(QStringLiteral("应用")), Qt::LeftButton);
        QCOMPARE(f.caption(0), QStringLiteral("x.lua"));
        f.pages().RenamePage();  // open already: nothing new
        QCOMPARE(f.pages().renameWindow(), w);
        f.editor()->setText(QStringLiteral("新"));
        f.pages().SavePage();
        QCOMPARE(gbkToUtf8(f.folder.read("p/main.lua")), std::string("新"));  // the page's path
        QCOMPARE(f.folder.read("p/x.lua.bak"), std::string("old x"));          // the caption's name
        delete w;
    }

    void failedSavesAreReported() {
        Fixture f;
        f.type(QStringLiteral("z"));
        if (::geteuid() == 0) {
            // Root writes anywhere; a folder in the file's place makes the write fail.
            std::filesystem::remove(f.project + "/main.lua");
            std::filesystem::create_directory(f.project + "/main.lua");
        } else {
            ::chmod(f.project.c_str(), 0500);
        }
        f.pages().SavePage();
        QCOMPARE(f.lastMessage(), QStringLiteral("位置错误！"));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconError));
        QCOMPARE(f.caption(0), QStringLiteral("main.lua(*)"));  // still unsaved
        QCOMPARE(f.state.project.modified, 1);
        f.pages().NewDocument();
        f.pages().SaveAllPages();
        QVERIFY(f.lastMessage().startsWith(QStringLiteral("以下文件未能保存：")));
        QVERIFY(f.lastMessage().contains(QStringLiteral("新建文档.lua")));
        QCOMPARE(f.state.project.modified, 1);
        ::chmod(f.project.c_str(), 0700);
    }

    void closingPages() {
        Fixture f;
        f.pages().NewDocument();
        f.type(QStringLiteral("a"));
        f.dialogs.messageAnswers = {kResultCancel};
        f.pages().ClosePage();
        QCOMPARE(f.pages().count(), 2);  // kept open
        QVERIFY(f.lastMessage().contains(QStringLiteral("是否保存")));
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

    void wordWrapForTheCurrentPage() {
        Fixture f;
        f.pages().NewDocument();
        f.program->workstation()->toolbarAction(17)->trigger();
        QCOMPARE(f.editor()->SendScintilla(QsciScintilla::SCI_GETWRAPMODE), 1L);
        QCOMPARE(f.state.readConfig(config::WordWrap), std::string("1"));
        const DocumentPage* first = f.pages().page(0);
        QCOMPARE(first->editor->SendScintilla(QsciScintilla::SCI_GETWRAPMODE), 0L);  // others keep theirs
        f.pages().NewDocument();
        QCOMPARE(f.editor()->SendScintilla(QsciScintilla::SCI_GETWRAPMODE), 1L);  // new pages follow the setting
    }
};

QTEST_MAIN(PagesTest)
#include "PagesTest.moc"
