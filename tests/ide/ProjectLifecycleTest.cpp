// Opening and closing projects in the workstation.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <limits>
#include <set>

#include "app/Program.h"
#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "shared/Codec.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

// Test fixture built on ProgramFixture, with its constructors inherited, so a test can pass
// settings text such as "备份间隔=2\r\n" (see openingShowsTheProject). The helpers reach the program's
// project controller, its pages and the workstation window.
struct Fixture : test::ProgramFixture {
    using ProgramFixture::ProgramFixture;
    ProjectController& projects() { return program->projects(); }

    /// A game project folder under the program folder.
    std::string makeProject(const std::string& name, const std::string& entry = "Game.lua") {
        // Writes Project.qmp in GBK with CRLF line ends, naming the given entry file. Game.lua is
        // always written, whatever the entry is, so makeProject("x", "Missing.lua") gives a
        // project whose entry file does not exist. The returned path is the full folder path from
        // folder.file.
        folder.write("projects/" + name + "/Project.qmp",
                     utf8ToGbk("[配置]\r\n工程名称=" + name + "\r\n工程类型=1\r\n入口文件=" + entry + "\r\n"));
        folder.write("projects/" + name + "/Game.lua", utf8ToGbk("函数 入口()\r\n结束\r\n"));
        return folder.file("projects/" + name);
    }
    Pages& pages() { return program->pages(); }
    // Sends the text as key clicks to the current editor, so the page changes the way a user's
    // typing would change it.
    void type(const QString& text) { QTest::keyClicks(pages().currentEditor(), text); }
    // Reads the text of the three history menu entries, numbered 1 to 3. After one opened project
    // the test expects the path, then "..." twice.
    QStringList historyItems() const {
        QStringList items;
        for (int n = 1; n <= 3; ++n) items << w()->historyItem(n)->text();
        return items;
    }
};

/// Whether an icon's drawing is wider than tall (a folder) rather than taller (a page).
bool drawnWide(const QIcon& icon) {
    // Renders the icon at 16x16 and converts it to ARGB32 so that qAlpha reads a real alpha
    // channel. The loop grows a bounding box over every pixel whose alpha is above 64.
    const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    QRect drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64) drawn |= QRect(x, y, 1, 1);
    // For example, a 14x10 box counts as wide. A square box counts as not wide.
    return drawn.width() > drawn.height();
}

}  // namespace

// Each slot builds its own Fixture, so projects, dialogs and settings from one test never reach
// another.
class ProjectLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test slot.
    void initTestCase() { kit::setEffectsEnabled(false); }

    void openingShowsTheProject() {
        // A backup interval of 2 minutes gives the 2 × 60000 = 120000 ms timer checked below.
        Fixture f("备份间隔=2\r\n");
        const std::string game = f.makeProject("游戏");
        f.folder.write("projects/游戏/img/x.png", "png");
        std::vector<std::string> pagesOpened;
        // OpenPage is replaced by a recorder, so the test sees which files the project asks to
        // open without opening editors.
        f.projects().OpenPage = [&](const std::string& p) { pagesOpened.push_back(p); };
        QVERIFY(f.projects().OpenProject(game));
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(QString::fromStdString(f.state.project.name), QStringLiteral("游戏"));
        QCOMPARE(pagesOpened, std::vector<std::string>{game + "/Game.lua"});
        QVERIFY(test::controlNamed(f.w(), QStringLiteral("框左边"))->isVisible());
        kit::StatusBar* bar = f.w()->statusBar();
        QCOMPARE(bar->paneCount(), 5);
        QCOMPARE(bar->paneText(0), QString::fromStdString(" [工程路径] -> " + game));
        QCOMPARE(bar->paneText(4), QStringLiteral("[Veltrane]作品"));
        // Pane 0 takes the whole bar except 200 px. The last pane is 80 px wide.
        QCOMPARE(bar->paneWidth(0), bar->width() - 200);
        QCOMPARE(bar->paneWidth(4), 80);
        // The history setting stores each path followed by "$", newest first.
        QCOMPARE(f.state.readConfig(config::History), game + "$");
        QCOMPARE(f.historyItems(), (QStringList{QString::fromStdString(game), "...", "..."}));
        QCOMPARE(f.projects().autosaveTimer()->interval(), 120000);
        QVERIFY(f.projects().autosaveTimer()->isActive());
        QVERIFY(f.w()->shortcuts().registered());
        QCOMPARE(f.w()->messageLoopTimer()->interval(), 5);
        // The listing is shown asynchronously, so QTRY_COMPARE keeps processing events until
        // exactly one listing has appeared.
        QTRY_COMPARE(f.projects().listingsShown(), 1);
        QTreeWidget* tree = f.w()->fileTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* top = tree->topLevelItem(0);
        QCOMPARE(top->text(0), QStringLiteral("当前工程"));
        // The expected order puts Game.lua and Project.qmp before img, so img is child 2.
        QCOMPARE(top->childCount(), 3);  // Game.lua, Project.qmp, img
        QCOMPARE(top->child(2)->text(0), QStringLiteral("img"));
        QCOMPARE(top->child(2)->child(0)->text(0), QStringLiteral("x.png"));
        // The project and its folders look like folders, files like pages.
        QVERIFY(drawnWide(top->icon(0)));
        QVERIFY(drawnWide(top->child(2)->icon(0)));
        QVERIFY(!drawnWide(top->child(0)->icon(0)));
        QVERIFY(!drawnWide(top->child(2)->child(0)->icon(0)));
        // A successful open shows no message box at all.
        QVERIFY(f.dialogs.messages.empty());
    }

    void samplesOpenWithoutAMessage() {
        Fixture f;
        // Copies the shipped samples and the engine library into the fixture folder.
        // runEngineCheck must succeed first, because the check of each entry file goes through
        // engineBridge.
        const std::filesystem::path shipped = std::filesystem::path(QMR_PROGRAM_DIR) / "Samples";
        std::filesystem::copy(shipped, f.folder.file("Samples"), std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(std::filesystem::path(QMR_PROGRAM_DIR) / "libkel.so", f.folder.file("libkel.so"));
        QVERIFY(runEngineCheck(f.state.ProgramFolder, f.state, f.dialogs));
        int samples = 0;
        for (const auto& entry : std::filesystem::directory_iterator(f.folder.file("Samples"))) {
            ++samples;
            // Opening each sample in turn also closes the one opened before it, and no message may
            // appear.
            QVERIFY2(f.projects().OpenProject(entry.path().string()), entry.path().c_str());
            QVERIFY(f.dialogs.messages.empty());
            QCOMPARE(f.state.engineBridge.CheckFile(f.state.project.entryPath), std::string());
        }
        // Fails if the Samples folder is empty, which would otherwise make the loop pass while
        // checking nothing.
        QVERIFY(samples > 0);
    }

    void closingEmptiesEverything() {
        Fixture f;
        const std::string game = f.makeProject("a");
        QVERIFY(f.projects().OpenProject(game));
        // An extra tab and some output text give CloseProject something to clear.
        f.w()->workTab()->addPage(QStringLiteral("b.lua"));
        f.w()->outputPane()->setPlainText(QStringLiteral("[调试信息] -> x"));
        f.projects().CloseProject();
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(f.state.project.folder, std::string());
        // After closing, exactly one tab is left, and its caption is empty.
        QCOMPARE(f.w()->workTab()->count(), 1);
        QCOMPARE(f.w()->workTab()->tabBar()->tabText(0), QString());
        QCOMPARE(f.w()->statusBar()->paneCount(), 0);
        QVERIFY(f.w()->outputPane()->toPlainText().isEmpty());
        QVERIFY(!test::controlNamed(f.w(), QStringLiteral("框左边"))->isVisible());
        // The picture control is shown in the place of the hidden left frame.
        QVERIFY(test::controlNamed(f.w(), QStringLiteral("图片框1"))->isVisible());
        QVERIFY(!f.w()->shortcuts().registered());
        QVERIFY(!f.w()->messageLoopTimer()->isActive());
        QVERIFY(!f.projects().autosaveTimer()->isActive());
        QVERIFY(!f.state.engineBridge.isOpen());
    }

    void autosavePeriod_data() {
        QTest::addColumn<QString>("minutes");
        // The period is in milliseconds, and 0 means the timer must not run.
        QTest::addColumn<int>("period");  // 0: no autosave
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-3" << 0;
        QTest::newRow("two minutes") << "2" << 120000;
        // 71583 × 60000 = 4,294,980,000, which is above the int maximum of 2,147,483,647. The
        // expected period is that maximum.
        QTest::newRow("wraps in 32 bits") << "71583" << std::numeric_limits<int>::max();
    }

    void autosavePeriod() {
        QFETCH(QString, minutes);
        QFETCH(int, period);
        Fixture f(("备份间隔=" + minutes + "\r\n").toStdString());
        QVERIFY(f.projects().OpenProject(f.makeProject("a")));
        // The timer runs exactly when the expected period is positive, so "0" and "-3" both leave
        // it stopped.
        QCOMPARE(f.projects().autosaveTimer()->isActive(), period > 0);
        if (period > 0) QCOMPARE(f.projects().autosaveTimer()->interval(), period);
    }

    void closingAsksOnceAboutUnsavedPages() {
        Fixture f;
        const std::string a = f.makeProject("a"), b = f.makeProject("b");
        QVERIFY(f.projects().OpenProject(a));
        // Game.lua gets "x" and the first new document gets "y". The second new document stays
        // empty, which gives three pages (checked below) but only two unsaved ones.
        f.type(QStringLiteral("x"));
        f.pages().NewDocument();
        f.type(QStringLiteral("y"));
        f.pages().NewDocument();  // nothing in it: nothing to ask about
        // Cancel keeps the project, whichever command closes it.
        f.dialogs.defaultMessageResult = kResultCancel;
        f.program->commands()[CommandId::CloseProject]();
        QVERIFY(f.state.project.isOpen());
        // Checked right after the close command, so only its one question has been counted at this
        // point.
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        const MessageBoxRequest asked = f.dialogs.messages.back();
        QCOMPARE(asked.kind, int(kBoxYesNoCancel));
        QCOMPARE(asked.defaultResult, int(kResultYes));  // Enter saves; discarding needs "否"
        const QString text = QString::fromStdString(asked.text);
        // The single question must name Game.lua and name the new document exactly once, although
        // two new documents exist.
        QVERIFY2(text.contains(QStringLiteral("Game.lua")) && text.count(QStringLiteral("新建文档.lua")) == 1,
                 qPrintable(text));
        // Opening b first has to close a. Because that close is cancelled, the open fails and a
        // stays.
        QVERIFY(!f.projects().OpenProject(b));
        QCOMPARE(f.state.project.folder, a);
        f.program->commands()[CommandId::NewProjectCommand]();
        // No wizard is created, since the new-project command could not close the open project.
        QVERIFY(!f.program->wizard());
        QVERIFY(!f.projects().QueryCloseWorkstation() && f.state.project.isOpen());
        QCOMPARE(f.pages().count(), 3);
        // "是" with the new document's name not given: Game.lua is saved, the project stays.
        f.dialogs.messageAnswers = {kResultYes};
        f.program->commands()[CommandId::CloseProject]();
        QVERIFY(f.state.project.isOpen());
        // The text was typed at the start of the page, so the saved file begins with "x".
        QVERIFY(gbkToUtf8(f.folder.read("projects/a/Game.lua")).starts_with("x"));
        // "是" with a name: everything saved, the project closes.
        f.dialogs.messageAnswers = {kResultYes};
        // The name is given without an extension, and the test expects "新的.lua" containing the
        // document's text "y".
        f.dialogs.fileAnswers = {a + "/新的"};
        f.program->commands()[CommandId::CloseProject]();
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(f.folder.read("projects/a/新的.lua"), std::string("y"));
    }

    void newProjectFromTheMenuClosesTheOpenOneFirst() {
        Fixture f;
        const std::string a = f.makeProject("a");
        QVERIFY(f.projects().OpenProject(a));
        f.type(QStringLiteral("x"));
        auto* item = f.w()->menu(1)->findChild<QAction*>(QStringLiteral("新建工程…"));
        QVERIFY(item);
        QCOMPARE(f.w()->menu(1)->actions().first(), item);
        // Emitting aboutToShow runs whatever enables the menu's items before the item is checked
        // and triggered.
        emit f.w()->menu(1)->aboutToShow();
        QVERIFY(item->isEnabled());
        // Cancelled at the question about the unsaved page: nothing changes.
        f.dialogs.messageAnswers = {kResultCancel};
        item->trigger();
        // Delivers deferred deletions, so windows scheduled for deletion are gone before wizard()
        // and workstation() are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        QVERIFY(!f.program->wizard());
        QVERIFY(f.program->workstation());
        QCOMPARE(f.state.project.folder, a);
        QVERIFY(f.pages().currentEditor()->text().startsWith(QStringLiteral("x")));
        // "否": the page is discarded, the project closes and the wizard takes the window's place.
        f.dialogs.messageAnswers = {kResultNo};
        item->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.program->wizard());
        QVERIFY(!f.program->workstation());
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(gbkToUtf8(f.folder.read("projects/a/Game.lua")), std::string("函数 入口()\r\n结束\r\n"));
    }

    void discardingAndFailedSaves() {
        Fixture f;
        const std::string a = f.makeProject("a"), b = f.makeProject("b");
        // A pasted change is asked about as a typed one.
        QVERIFY(f.projects().OpenProject(a));
        // The change is pasted from the clipboard rather than typed. It must still count as
        // unsaved and be asked about.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        f.pages().currentEditor()->paste();
        f.dialogs.messageAnswers = {kResultNo};
        // The open succeeds after one question, and a's file keeps its original text.
        QVERIFY(f.projects().OpenProject(b));  // "否": discarded, the other project opens
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        QCOMPARE(gbkToUtf8(f.folder.read("projects/a/Game.lua")), std::string("函数 入口()\r\n结束\r\n"));
        QCOMPARE(f.state.project.folder, b);
        // A save that fails keeps the project open and says why.
        f.type(QStringLiteral("z"));
        // Replacing b's Game.lua with a directory makes the save fail. The close is then refused,
        // a message is shown and a note goes to the output pane.
        std::filesystem::remove(b + "/Game.lua");
        std::filesystem::create_directory(b + "/Game.lua");
        f.dialogs.messageAnswers = {kResultYes};
        QVERIFY(!f.projects().QueryCloseProject());
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(f.lastMessage(), QStringLiteral("位置错误！"));
        QVERIFY(f.w()->outputPane()->toPlainText().contains(QStringLiteral("文档未能保存")));
        // Closing the last page asks the same question.
        f.dialogs.messageAnswers = {kResultCancel};
        // Closing the last page goes through the same unsaved-page question. "取消" keeps the
        // project, and "否" closes it.
        f.program->commands()[CommandId::ClosePage]();
        QVERIFY(f.state.project.isOpen());
        QVERIFY(f.lastMessage().contains(QStringLiteral("Game.lua")));
        f.dialogs.messageAnswers = {kResultNo};
        f.program->commands()[CommandId::ClosePage]();
        QVERIFY(!f.state.project.isOpen());
    }

    void historyOfFourProjects() {
        Fixture f;
        std::string a = f.makeProject("A"), b = f.makeProject("B"), c = f.makeProject("C"), d = f.makeProject("D");
        // Opening A to D in order leaves only the three most recent, newest first: D, C, B.
        for (const auto& p : {a, b, c, d}) QVERIFY(f.projects().OpenProject(p));
        QCOMPARE(f.state.readConfig(config::History), d + "$" + c + "$" + b + "$");
        // Reopening B moves it to the front and keeps D and C behind it. A stays out.
        QVERIFY(f.projects().OpenProject(b));
        QCOMPARE(f.state.readConfig(config::History), b + "$" + d + "$" + c + "$");
        QCOMPARE(f.historyItems(), (QStringList{QString::fromStdString(b), QString::fromStdString(d),
                                                 QString::fromStdString(c)}));
        // Choosing the open project again is refused.
        f.w()->historyItem(1)->trigger();
        QCOMPARE(f.lastMessage(), QStringLiteral("欲打开的工程已经在当前窗口打开！"));
        // A deleted history folder: message, out of "历史", the menu keeps its text.
        std::filesystem::remove_all(d);
        f.w()->historyItem(2)->trigger();
        QCOMPARE(f.lastMessage(), QStringLiteral("该工程不存在,请检查.."));
        QCOMPARE(f.state.readConfig(config::History), b + "$" + c + "$");
        QCOMPARE(f.w()->historyItem(2)->text(), QString::fromStdString(d));
        QVERIFY(f.state.project.isOpen());  // the open project stays
    }

    void failuresHaveTheirMessages() {
        Fixture f;
        // The entry Missing.lua is never written. The open fails with an information icon and
        // leaves the history empty.
        const std::string noEntry = f.makeProject("x", "Missing.lua");
        QVERIFY(!f.projects().OpenProject(noEntry));
        QCOMPARE(f.lastMessage(), QString::fromStdString("入口文件 " + noEntry + "/Missing.lua 不存在，请检查！"));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconInformation));
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(f.state.readConfig(config::History), std::string());
        // A project file without "入口文件" names the folder itself as the entry.
        f.folder.write("projects/noentry/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=e\r\n工程类型=1\r\n"));
        QVERIFY(!f.projects().OpenProject(f.folder.file("projects/noentry")));
        QCOMPARE(f.lastMessage(),
                 QString::fromStdString("入口文件 " + f.folder.file("projects/noentry") + "/ 无法读取（是一个目录），请检查！"));
        // The root folder is no project. This failure uses the error icon and the program's
        // message title.
        QVERIFY(!f.projects().OpenProject("/"));
        QCOMPARE(f.lastMessage(), QStringLiteral("该工程不存在,请检查.."));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconError));
        QCOMPARE(QString::fromStdString(f.dialogs.messages.back().title), QStringLiteral("Qmr 程序提示！"));
    }

    void foldersThatAreNoProjectSaySo() {
        Fixture f;
        const std::string open = f.makeProject("open");
        QVERIFY(f.projects().OpenProject(open));
        // Each case pairs a folder name with the bytes of its Project.qmp and the reason text the
        // message must contain.
        struct Case { const char* name; std::string projectFile; const char* says; };
        const Case cases[] = {
            {"plain", "", "（没有 Project.qmp）："},
            {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "（Project.qmp 不是工程文件）："},
            {"settings", utf8ToGbk("[配置]\r\n历史=/a$\r\n"), "（Project.qmp 不是工程文件）："},
            {"unreadable", "", "（无法读取 "},
        };
        for (const auto& c : cases) {
            const std::string folder = f.folder.file("projects/" + std::string(c.name));
            f.folder.write("projects/" + std::string(c.name) + "/Game.lua", "x");
            // An empty projectFile writes no Project.qmp. The "unreadable" case then creates a
            // directory under that name instead.
            if (!c.projectFile.empty()) f.folder.write("projects/" + std::string(c.name) + "/Project.qmp", c.projectFile);
            if (std::string(c.name) == "unreadable") std::filesystem::create_directory(folder + "/Project.qmp");
            QVERIFY(!f.projects().OpenProject(folder));
            const QString text = f.lastMessage();
            // Every message starts with the same prefix, contains the case's reason and ends with
            // the folder path.
            QVERIFY2(text.startsWith(QStringLiteral("该目录不是工程目录")) && text.contains(QString::fromUtf8(c.says)) &&
                         text.endsWith(QString::fromStdString(folder)),
                     qPrintable(text));
            QCOMPARE(f.dialogs.messages.back().icon, int(kIconError));
            // The open project stays, and the history does not change.
            QCOMPARE(f.state.project.folder, open);
            QVERIFY(f.state.project.isOpen());
            // A refused folder is never added to the history, which still holds only the open
            // project.
            QCOMPARE(f.state.readConfig(config::History), open + "$");
        }
    }

    void theTreeFollowsTheFolder() {
        Fixture f;
        const std::string game = f.makeProject("w");
        QVERIFY(f.projects().OpenProject(game));
        QTRY_COMPARE(f.projects().listingsShown(), 1);
        QTreeWidget* tree = f.w()->fileTree();
        auto child = [](QTreeWidgetItem* parent, const QString& text) -> QTreeWidgetItem* {
            for (int i = 0; i < parent->childCount(); ++i)
                if (parent->child(i)->text(0) == text) return parent->child(i);
            return nullptr;
        };
        // Publishing (here: any program) makes 编译 after the project opened: it appears, closed.
        f.folder.write("projects/w/编译/Run", "x");
        QTRY_VERIFY(child(tree->topLevelItem(0), QStringLiteral("编译")));
        QTreeWidgetItem* published = child(tree->topLevelItem(0), QStringLiteral("编译"));
        // A folder that appears later starts collapsed, but its files are listed.
        QVERIFY(!published->isExpanded());
        QVERIFY(child(published, QStringLiteral("Run")));
        // Opened by the user, it stays open when the folder changes again.
        published->setExpanded(true);
        f.folder.write("projects/w/编译/Run.png", "x");
        QTRY_VERIFY(child(child(tree->topLevelItem(0), QStringLiteral("编译")), QStringLiteral("Run.png")));
        QVERIFY(child(tree->topLevelItem(0), QStringLiteral("编译"))->isExpanded());
        // A file removed from the project folder leaves the tree.
        std::filesystem::remove(f.folder.file("projects/w/Game.lua"));
        // QTRY_VERIFY waits until the removed file has left the tree.
        QTRY_VERIFY(!child(tree->topLevelItem(0), QStringLiteral("Game.lua")));
        // A closed project's folder is no longer watched.
        f.projects().CloseProject();
        // After CloseProject, the listing count is recorded and a file is written. qWait then
        // processes events for 600 ms, and the count must not grow.
        const int listings = f.projects().listingsShown();
        f.folder.write("projects/w/new.lua", "x");
        QTest::qWait(600);
        QCOMPARE(f.projects().listingsShown(), listings);
    }

    void treeItemsOpenTheFilesTheyShow() {
        Fixture f;
        const std::string game = f.makeProject("n");
        // The names are stored on disk as GBK bytes. odd holds two bytes that the test expects to
        // see shown as two U+FFFD characters.
        const std::string gbk = utf8ToGbk("甲乙.lua"), sub = utf8ToGbk("脚本"), deep = utf8ToGbk("丙.txt"),
                          odd = "\xc0\xff.lua";
        f.folder.write("projects/n/" + gbk, utf8ToGbk("局部 甲 = 1\r\n"));
        f.folder.write("projects/n/" + sub + "/" + deep, utf8ToGbk("丙"));
        f.folder.write("projects/n/" + odd, "odd");
        QVERIFY(f.projects().OpenProject(game));
        QTRY_COMPARE(f.projects().listingsShown(), 1);
        QTreeWidgetItem* top = f.w()->fileTree()->topLevelItem(0);
        auto find = [](QTreeWidgetItem* parent, const QString& text) -> QTreeWidgetItem* {
            for (int i = 0; i < parent->childCount(); ++i)
                if (parent->child(i)->text(0) == text) return parent->child(i);
            return nullptr;
        };
        // Names shown decoded: GBK where it is GBK, a stand-in for each byte that is neither.
        QTreeWidgetItem* gbkItem = find(top, QStringLiteral("甲乙.lua"));
        QTreeWidgetItem* oddItem = find(top, QStringLiteral("\uFFFD\uFFFD.lua"));
        QTreeWidgetItem* folderItem = find(top, QStringLiteral("脚本"));
        QVERIFY(gbkItem && oddItem && folderItem);
        QTreeWidgetItem* deepItem = find(folderItem, QStringLiteral("丙.txt"));
        QVERIFY(deepItem);
        // Each opens the file it stands for, read from its own name.
        f.projects().OpenTreeFile(folderItem);
        QCOMPARE(f.pages().count(), 1);
        f.projects().OpenTreeFile(oddItem);
        // The page path keeps the raw bytes of the name on disk, not the decoded text, so the file
        // that is read is the one that exists.
        QCOMPARE(f.pages().page(1)->path, game + "/" + odd);
        QCOMPARE(f.pages().currentEditor()->text(), QStringLiteral("odd"));
        f.projects().OpenTreeFile(deepItem);
        QCOMPARE(f.pages().page(2)->path, game + "/" + sub + "/" + deep);
        QCOMPARE(f.pages().currentEditor()->text(), QStringLiteral("丙"));
        f.projects().OpenTreeFile(gbkItem);
        QCOMPARE(f.pages().page(3)->path, game + "/" + gbk);
        // The caption shows the decoded name, while the path keeps the GBK bytes.
        QCOMPARE(f.pages().caption(3), QStringLiteral("甲乙.lua"));
        QCOMPARE(f.pages().currentEditor()->text(), QStringLiteral("局部 甲 = 1\r\n"));
        // Saved to that same file: nothing new appears beside it.
        f.pages().currentEditor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        f.type(QStringLiteral("2"));
        f.pages().SaveAllPages();
        QCOMPARE(gbkToUtf8(f.folder.read("projects/n/" + gbk)), std::string("局部 甲 = 1\r\n2"));
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(game)) names.insert(e.path().filename().string());
        // The folder must hold exactly these names. Saving must not create a second file under the
        // decoded name.
        QCOMPARE(names, (std::set<std::string>{"Game.lua", "Project.qmp", gbk, odd, sub}));
    }

    void chooseAndSamples() {
        Fixture f;
        const std::string game = f.makeProject("g");
        // Queued answers: the first folder is padded with spaces, and std::nullopt cancels the
        // second folder request.
        f.dialogs.folderAnswers = {"  " + game + "  ", std::nullopt};
        f.program->commands()[CommandId::ChooseAndOpenProject]();
        QCOMPARE(QString::fromStdString(f.dialogs.folderRequests[0].title), QStringLiteral("请选择工程保存路径！"));
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(f.state.project.folder, game);  // spaces trimmed
        f.program->commands()[CommandId::OpenSampleProject]();  // cancelled
        // The sample chooser starts in the program's Samples folder. Cancelling it leaves the open
        // project as it is.
        QCOMPARE(f.dialogs.folderRequests[1].startFolder, f.state.ProgramFolder + "Samples");
        QCOMPARE(f.state.project.folder, game);
    }

    void aSampleOpensAsTheUsersCopy() {
        Fixture f;
        f.folder.write("Samples/烟花/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=烟花\r\n工程类型=1\r\n入口文件=Game.lua\r\n"));
        f.folder.write("Samples/烟花/Game.lua", utf8ToGbk("函数 入口()\r\n结束\r\n"));
        const std::string sample = f.folder.file("Samples/烟花");
        const std::string documents = f.state.DocumentsFolder;
        // DocumentsFolder lies inside the fixture folder, so copied samples stay in the test's own
        // files.
        QVERIFY(documents.starts_with(f.folder.path()));  // the test's own home
        const std::string copy = documents + "/Quillmoor 例程/烟花";
        // Two answers are queued, one for each OpenSampleProject call below.
        f.dialogs.folderAnswers = {sample, sample};
        f.program->commands()[CommandId::OpenSampleProject]();
        QVERIFY(f.dialogs.messages.empty());
        QCOMPARE(f.state.project.folder, copy);
        QCOMPARE(f.state.project.entryPath, copy + "/Game.lua");
        // The bottom tabs switch to index 1, where the output pane shows where the sample was
        // copied.
        QCOMPARE(f.w()->bottomTab()->currentIndex(), 1);
        QVERIFY2(f.w()->outputPane()->toPlainText().contains(QString::fromStdString("例程已复制到 " + copy)),
                 qPrintable(f.w()->outputPane()->toPlainText()));
        // Saving the page writes the copy, never the shipped sample.
        f.type(QStringLiteral("-- edited"));
        QVERIFY(f.pages().SaveAllPages());
        QCOMPARE(gbkToUtf8(f.folder.read("Samples/烟花/Game.lua")), std::string("函数 入口()\r\n结束\r\n"));
        // substr drops the fixture folder prefix, turning the full copy path into the relative
        // path that folder.read expects.
        QVERIFY(f.folder.read(copy.substr(f.folder.path().size()) + "/Game.lua").starts_with("-- edited"));
        // The next time, the same copy with the user's edits.
        f.program->commands()[CommandId::CloseProject]();
        // The second open reuses the existing copy. It says so in the output pane and keeps the
        // user's edit.
        f.program->commands()[CommandId::OpenSampleProject]();
        QCOMPARE(f.state.project.folder, copy);
        QVERIFY(f.w()->outputPane()->toPlainText().contains(QString::fromStdString("打开的是例程的副本：" + copy)));
        QVERIFY(f.folder.read(copy.substr(f.folder.path().size()) + "/Game.lua").starts_with("-- edited"));

        // A folder chosen outside the samples opens as it is.
        const std::string own = f.makeProject("own");
        // A folder outside Samples is opened in place, without copying.
        f.dialogs.folderAnswers = {own};
        f.program->commands()[CommandId::OpenSampleProject]();
        QCOMPARE(f.state.project.folder, own);
    }

    void aSampleThatCannotBeCopiedIsSaid() {
        Fixture f;
        f.folder.write("Samples/烟花/Project.qmp", utf8ToGbk("[配置]\r\n工程类型=1\r\n入口文件=Game.lua\r\n"));
        f.folder.write("Samples/烟花/Game.lua", "");
        // A file stands where the copies' folder would go.
        f.folder.write(f.state.DocumentsFolder.substr(f.folder.path().size()) + "/Quillmoor 例程", "x");
        f.dialogs.folderAnswers = {f.folder.file("Samples/烟花")};
        f.program->commands()[CommandId::OpenSampleProject]();
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconError));
        QVERIFY2(f.lastMessage().contains(QStringLiteral("Quillmoor 例程")), qPrintable(f.lastMessage()));
    }

    void treeDoubleClicksOpenScriptsAndTexts() {
        Fixture f;
        const std::string game = f.makeProject("t");
        // Beside Game.lua and Project.qmp: a text file, two .bak files and a picture inside the
        // img folder.
        for (const char* name : {"b.txt", "c.lua.bak", "d.txt.bak", "img/x.png"})
            f.folder.write("projects/t/" + std::string(name), "x");
        std::vector<std::string> opened;
        f.projects().OpenPage = [&](const std::string& p) { opened.push_back(p); };
        QVERIFY(f.projects().OpenProject(game));
        // Clears the entry page recorded during OpenProject, so only tree opens are counted.
        opened.clear();
        QTRY_COMPARE(f.projects().listingsShown(), 1);
        QTreeWidgetItem* top = f.w()->fileTree()->topLevelItem(0);
        for (int i = 0; i < top->childCount(); ++i) {
            QTreeWidgetItem* item = top->child(i);
            f.projects().OpenTreeFile(item);
            for (int j = 0; j < item->childCount(); ++j) f.projects().OpenTreeFile(item->child(j));
        }
        f.projects().OpenTreeFile(top);
        // Only Game.lua, b.txt and c.lua.bak are opened. Project.qmp, d.txt.bak, img, x.png and
        // the project item itself open nothing.
        QCOMPARE(opened, (std::vector<std::string>{game + "/Game.lua", game + "/b.txt", game + "/c.lua.bak"}));
    }

    void closingTheWorkstation() {
        Fixture f;
        int saved = 0;
        // The counter stands in for saving and always returns true, so the test can count save
        // calls.
        f.projects().SaveAllPages = [&] { return ++saved > 0; };
        QVERIFY(f.projects().OpenProject(f.makeProject("c")));
        // No typing since the last save: saves without asking.
        QVERIFY(f.projects().QueryCloseWorkstation());
        QCOMPARE(saved, 1);
        QVERIFY(f.dialogs.messages.empty());
        QVERIFY(!f.state.project.isOpen());
        // After a change: asked; "取消", Enter and Escape keep everything open.
        QVERIFY(f.projects().OpenProject(f.makeProject("c")));
        for (const int answer : {int(kResultCancel), kAnswerDefaultButton, kAnswerEscape}) {
            // Sets modified directly before each answer, so every pass asks the question again.
            f.state.project.modified = true;
            f.dialogs.messageAnswers = {answer};
            QVERIFY(!f.projects().QueryCloseWorkstation());
            QCOMPARE(f.lastMessage(),
                     QStringLiteral("当前工程有未保存的修改，是否保存后退出？\r\n“是”保存后退出，“否”放弃修改并退出，“取消”不退出。"));
            QCOMPARE(f.dialogs.messages.back().kind, int(kBoxYesNoCancel));
            QVERIFY(f.state.project.isOpen());
            QCOMPARE(saved, 1);
        }
        // "是": saved, then closed.
        f.dialogs.messageAnswers = {kResultYes};
        // "是" calls the save once more and then closes.
        QVERIFY(f.projects().QueryCloseWorkstation());
        QCOMPARE(saved, 2);
        QVERIFY(!f.state.project.isOpen());
        // "否": closed without saving and without another question.
        QVERIFY(f.projects().OpenProject(f.makeProject("c")));
        f.type(QStringLiteral("d"));
        QCOMPARE(f.state.project.modified, true);
        const std::size_t asked = f.dialogs.messages.size();
        f.dialogs.messageAnswers = {kResultNo};
        QVERIFY(f.projects().QueryCloseWorkstation());
        // "否" asks exactly one question, with no second one, and writes nothing.
        QCOMPARE(f.dialogs.messages.size(), asked + 1);
        QCOMPARE(saved, 2);
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(gbkToUtf8(f.folder.read("projects/c/Game.lua")), std::string("函数 入口()\r\n结束\r\n"));
        // What saving all pages passes over (a new document) is asked about once more.
        f.projects().SaveAllPages = [&] { return f.pages().SaveAllPages(); };
        QVERIFY(f.projects().OpenProject(f.makeProject("c")));
        f.pages().NewDocument();
        f.type(QStringLiteral("n"));
        f.dialogs.messageAnswers = {kResultYes, kResultCancel};
        QVERIFY(!f.projects().QueryCloseWorkstation());
        QVERIFY(f.lastMessage().contains(QStringLiteral("新建文档.lua")));
        QVERIFY(f.state.project.isOpen());
    }
};

// QTEST_MAIN builds the QApplication and runs every private slot. The .moc include is needed
// because Q_OBJECT is used in this .cpp file.
QTEST_MAIN(ProjectLifecycleTest)
#include "ProjectLifecycleTest.moc"
