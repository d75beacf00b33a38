// Opening and closing projects in the workstation.
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include "app/Program.h"
#include "kit/DialogService.h"
#include "platform/Codec.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

struct Fixture : test::ProgramFixture {
    using ProgramFixture::ProgramFixture;
    ProjectController& projects() { return program->projects(); }

    /// A game project folder under the program folder.
    std::string makeProject(const std::string& name, const std::string& entry = "Game.lua") {
        folder.write("projects/" + name + "/Project.qmp",
                     utf8ToGbk("[配置]\r\n工程名称=" + name + "\r\n工程类型=1\r\n入口文件=" + entry + "\r\n"));
        folder.write("projects/" + name + "/Game.lua", utf8ToGbk("函数 入口()\r\n结束\r\n"));
        return folder.file("projects/" + name);
    }
    QStringList historyItems() const {
        QStringList items;
        for (int i = 4; i < 7; ++i) items << w()->menu(1)->actions().at(i)->text();
        return items;
    }
};

}  // namespace

class ProjectLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void openingShowsTheProject() {
        Fixture f("备份间隔=2\r\n");
        const std::string game = f.makeProject("游戏");
        f.folder.write("projects/游戏/img/x.png", "png");
        std::vector<std::string> pagesOpened;
        f.projects().OpenPage = [&](const std::string& p) { pagesOpened.push_back(p); };
        QVERIFY(f.projects().OpenProject(game));
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(QString::fromStdString(f.state.project.name), QStringLiteral("游戏"));
        QCOMPARE(pagesOpened, std::vector<std::string>{game + "/Game.lua"});
        QVERIFY(f.w()->control(QStringLiteral("框左边"))->isVisible());
        kit::StatusBar* bar = f.w()->statusBar();
        QCOMPARE(bar->paneCount(), 5);
        QCOMPARE(bar->paneText(0), QString::fromStdString(" [工程路径] -> " + game));
        QCOMPARE(bar->paneText(4), QStringLiteral("[Veltrane]作品"));
        QCOMPARE(bar->paneWidth(0), bar->width() - 200);
        QCOMPARE(bar->paneWidth(4), 80);
        QCOMPARE(f.state.readConfig(config::History), game + "$");
        QCOMPARE(f.historyItems(), (QStringList{QString::fromStdString(game), "...", "..."}));
        QCOMPARE(f.projects().autosaveTimer()->interval(), 120000);
        QVERIFY(f.projects().autosaveTimer()->isActive());
        QVERIFY(f.w()->shortcuts().registered());
        QCOMPARE(f.w()->messageLoopTimer()->interval(), 5);
        QTRY_COMPARE(f.projects().listingsShown(), 1);
        QTreeWidget* tree = f.w()->fileTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* top = tree->topLevelItem(0);
        QCOMPARE(top->text(0), QStringLiteral("当前工程"));
        QCOMPARE(top->childCount(), 3);  // Game.lua, Project.qmp, img
        QCOMPARE(top->child(2)->text(0), QStringLiteral("img"));
        QCOMPARE(top->child(2)->child(0)->text(0), QStringLiteral("x.png"));
        QVERIFY(f.dialogs.messages.empty());
    }

    void samplesOpenWithoutAMessage() {
        Fixture f;
        const std::filesystem::path shipped = std::filesystem::path(QMR_PROGRAM_DIR) / "Samples";
        std::filesystem::copy(shipped, f.folder.file("Samples"), std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(std::filesystem::path(QMR_PROGRAM_DIR) / "libkel.so", f.folder.file("libkel.so"));
        QVERIFY(runEngineCheck(f.state, f.dialogs));
        int samples = 0;
        for (const auto& entry : std::filesystem::directory_iterator(f.folder.file("Samples"))) {
            ++samples;
            QVERIFY2(f.projects().OpenProject(entry.path().string()), entry.path().c_str());
            QVERIFY(f.dialogs.messages.empty());
            QCOMPARE(f.state.engineBridge.CheckFile(f.state.project.entryPath), std::string());
        }
        QVERIFY(samples > 0);
    }

    void closingEmptiesEverything() {
        Fixture f;
        const std::string game = f.makeProject("a");
        QVERIFY(f.projects().OpenProject(game));
        f.w()->workTab()->addPage(QStringLiteral("b.lua"));
        f.w()->outputPane()->setPlainText(QStringLiteral("[调试信息] -> x"));
        f.projects().CloseProject();
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(f.state.project.folder, std::string());
        QCOMPARE(f.w()->workTab()->count(), 1);
        QCOMPARE(f.w()->workTab()->tabBar()->tabText(0), QString());
        QCOMPARE(f.w()->statusBar()->paneCount(), 0);
        QVERIFY(f.w()->outputPane()->toPlainText().isEmpty());
        QVERIFY(!f.w()->control(QStringLiteral("框左边"))->isVisible());
        QVERIFY(f.w()->control(QStringLiteral("图片框1"))->isVisible());
        QVERIFY(!f.w()->shortcuts().registered());
        QVERIFY(!f.w()->messageLoopTimer()->isActive());
        QVERIFY(!f.projects().autosaveTimer()->isActive());
        QVERIFY(!f.state.engineBridge.isOpen());
    }

    void noAutosaveWithZero() {
        Fixture f("备份间隔=0\r\n");
        QVERIFY(f.projects().OpenProject(f.makeProject("a")));
        QVERIFY(!f.projects().autosaveTimer()->isActive());
    }

    void historyOfFourProjects() {
        Fixture f;
        std::string a = f.makeProject("A"), b = f.makeProject("B"), c = f.makeProject("C"), d = f.makeProject("D");
        for (const auto& p : {a, b, c, d}) QVERIFY(f.projects().OpenProject(p));
        QCOMPARE(f.state.readConfig(config::History), d + "$" + c + "$" + b + "$");
        QVERIFY(f.projects().OpenProject(b));
        QCOMPARE(f.state.readConfig(config::History), b + "$" + d + "$" + c + "$");
        QCOMPARE(f.historyItems(), (QStringList{QString::fromStdString(b), QString::fromStdString(d),
                                                 QString::fromStdString(c)}));
        // Choosing the open project again is refused.
        f.w()->menu(1)->actions().at(4)->trigger();
        QCOMPARE(f.lastMessage(), QStringLiteral("欲打开的工程已经在当前窗口打开！"));
        // A deleted history folder: message, out of "历史", the menu keeps its text.
        std::filesystem::remove_all(d);
        f.w()->menu(1)->actions().at(5)->trigger();
        QCOMPARE(f.lastMessage(), QStringLiteral("该工程不存在,请检查.."));
        QCOMPARE(f.state.readConfig(config::History), b + "$" + c + "$");
        QCOMPARE(f.w()->menu(1)->actions().at(5)->text(), QString::fromStdString(d));
        QVERIFY(f.state.project.isOpen());  // the open project stays
    }

    void failuresHaveTheirMessages() {
        Fixture f;
        const std::string noEntry = f.makeProject("x", "Missing.lua");
        QVERIFY(!f.projects().OpenProject(noEntry));
        QCOMPARE(f.lastMessage(), QString::fromStdString("入口文件 " + noEntry + "/Missing.lua 不存在，请检查！"));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconInformation));
        QVERIFY(!f.state.project.isOpen());
        QCOMPARE(f.state.readConfig(config::History), std::string());
        f.folder.write("projects/empty/readme.txt", "x");
        QVERIFY(!f.projects().OpenProject(f.folder.file("projects/empty")));
        QCOMPARE(f.lastMessage(), QString::fromStdString("入口文件 " + f.folder.file("projects/empty") + "/ 不存在，请检查！"));
        QVERIFY(!f.projects().OpenProject("/"));
        QCOMPARE(f.lastMessage(), QStringLiteral("该工程不存在,请检查.."));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconError));
        QCOMPARE(QString::fromStdString(f.dialogs.messages.back().title), QStringLiteral("Qmr 程序提示！"));
    }

    void chooseAndSamples() {
        Fixture f;
        const std::string game = f.makeProject("g");
        f.dialogs.folderAnswers = {"  " + game + "  ", std::nullopt};
        f.program->commands().ChooseAndOpenProject();
        QCOMPARE(QString::fromStdString(f.dialogs.folderRequests[0].title), QStringLiteral("请选择工程保存路径！"));
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(f.state.project.folder, game);  // spaces trimmed
        f.program->commands().OpenSampleProject();  // cancelled
        QCOMPARE(f.dialogs.folderRequests[1].startFolder, f.state.ProgramFolder + "Samples");
        QCOMPARE(f.state.project.folder, game);
    }

    void treeDoubleClicksOpenScriptsAndTexts() {
        Fixture f;
        const std::string game = f.makeProject("t");
        for (const char* name : {"b.txt", "c.lua.bak", "d.txt.bak", "img/x.png"})
            f.folder.write("projects/t/" + std::string(name), "x");
        std::vector<std::string> opened;
        f.projects().OpenPage = [&](const std::string& p) { opened.push_back(p); };
        QVERIFY(f.projects().OpenProject(game));
        opened.clear();
        QTRY_COMPARE(f.projects().listingsShown(), 1);
        QTreeWidgetItem* top = f.w()->fileTree()->topLevelItem(0);
        for (int i = 0; i < top->childCount(); ++i) {
            QTreeWidgetItem* item = top->child(i);
            f.projects().OpenTreeFile(item);
            for (int j = 0; j < item->childCount(); ++j) f.projects().OpenTreeFile(item->child(j));
        }
        f.projects().OpenTreeFile(top);
        QCOMPARE(opened, (std::vector<std::string>{game + "/Game.lua", game + "/b.txt", game + "/c.lua.bak"}));
    }

    void closingTheWorkstation() {
        Fixture f;
        int saved = 0;
        f.program->commands().SaveAllPages = [&] { ++saved; };
        QVERIFY(f.projects().OpenProject(f.makeProject("c")));
        // No typing since the last save: saves without asking.
        QVERIFY(f.projects().QueryCloseWorkstation());
        QCOMPARE(saved, 1);
        QVERIFY(f.dialogs.messages.empty());
        QVERIFY(!f.state.project.isOpen());
        // After typing: asked, and "取消" keeps everything open.
        QVERIFY(f.projects().OpenProject(f.makeProject("c")));
        f.state.project.modified = 1;
        f.dialogs.messageAnswers = {kResultCancel, kResultOk};
        QVERIFY(!f.projects().QueryCloseWorkstation());
        QCOMPARE(f.lastMessage(), QStringLiteral("当前文件未被保存，是否退出！\r\n确认为保存后退出，取消为放弃退出操作。"));
        QCOMPARE(f.dialogs.messages.back().kind, int(kBoxOkCancel));
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(saved, 1);
        QVERIFY(f.projects().QueryCloseWorkstation());
        QCOMPARE(saved, 2);
    }
};

QTEST_MAIN(ProjectLifecycleTest)
#include "ProjectLifecycleTest.moc"
