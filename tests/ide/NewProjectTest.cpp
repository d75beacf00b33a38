// The new-project window: it replaces the workstation, creates projects and opens them.
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include <filesystem>

#include "app/Program.h"
#include "kit/DialogService.h"
#include "platform/Ini.h"
#include "shared/Codec.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

// Opening the wizard replaces the workstation, hence the processed deferred deletes. The clock is
// pinned: tm_year counts from 1900 and tm_mon from 0, so 121 and 2 give March 2021, as the file
// header expects.
struct Fixture : test::ProgramFixture {
    Fixture() {
        program->commands()[CommandId::NewProjectCommand]();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        wizard()->clock = [] {
            std::tm t{};
            t.tm_year = 121;
            t.tm_mon = 2;
            t.tm_mday = 5;
            t.tm_hour = 14;
            t.tm_min = 7;
            t.tm_sec = 9;
            return t;
        };
    }
    NewProjectWindow* wizard() const { return program->wizard(); }
    // Sets the type row, name and path as a user would type them; the values are not trimmed here.
    void fill(int type, const QString& name, const std::string& path) {
        wizard()->typeList()->setCurrentRow(type);
        wizard()->nameBox()->setText(name);
        wizard()->pathBox()->setText(QString::fromStdString(path));
    }
    // Clicks 确定, then processes deferred deletes so a successful creation has already swapped the
    // wizard for the workstation.
    void pressOk() {
        QTest::mouseClick(wizard()->findChild<kit::KitButton*>(QStringLiteral("确定")), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

class NewProjectTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        kit::setEffectsEnabled(false);
        // The name the project header records as its author.
        qputenv("USERNAME", "ann");
    }

    void theWindowReplacesTheWorkstation() {
        Fixture f;
        QVERIFY(!f.program->workstation());
        QVERIFY(f.wizard());
        QCOMPARE(f.wizard()->windowTitle(), QStringLiteral("创建新工程 - Quillmoor beta 2"));
        QCOMPARE(f.wizard()->size(), QSize(400, 276));
        QCOMPARE(f.wizard()->typeList()->count(), 3);
        QCOMPARE(f.wizard()->typeList()->item(2)->text(), QStringLiteral("界面布局"));
        QCOMPARE(f.wizard()->nameBox()->text(), QStringLiteral("新建工程"));
        QCOMPARE(f.wizard()->pathBox()->text(), QString::fromStdString(f.state.DocumentsFolder));
        // The folder dialog's answer replaces the path box text; the request's title is pinned.
        f.dialogs.folderAnswers = {f.folder.file("games")};
        QTest::mouseClick(f.wizard()->findChild<kit::KitButton*>(QStringLiteral("选择路径")), Qt::LeftButton);
        QCOMPARE(f.wizard()->pathBox()->text(), QString::fromStdString(f.folder.file("games")));
        QCOMPARE(QString::fromStdString(f.dialogs.folderRequests[0].title), QStringLiteral("请选择QMR游戏工程保存路径！"));
    }

    void checksBeforeCreating() {
        Fixture f;
        // Row 2, 界面布局, is refused with a message naming it, and no folder is made.
        f.fill(2, QStringLiteral("界面"), f.folder.path());
        f.pressOk();
        QVERIFY(f.lastMessage().contains(QStringLiteral("界面布局")));
        QVERIFY(!std::filesystem::exists(f.folder.file("界面")));
        // An item that only has the keyboard focus is not chosen.
        f.fill(0, QStringLiteral("焦点"), f.folder.path());
        // Deselecting leaves a current item with focus but nothing selected, which counts as no
        // type chosen; the typed name survives.
        f.wizard()->typeList()->clearSelection();
        QVERIFY(f.wizard()->typeList()->currentItem());
        f.pressOk();
        QCOMPARE(f.lastMessage(), QStringLiteral("请先选择工程类型"));
        QVERIFY(!std::filesystem::exists(f.folder.file("焦点")));
        QCOMPARE(f.wizard()->nameBox()->text(), QStringLiteral("焦点"));
        // A blank path, a blank name and ".." are each refused in turn, so names and paths are
        // trimmed before checking. The window stays open after all of them.
        f.fill(0, QStringLiteral("a"), "  ");
        f.pressOk();
        QCOMPARE(f.lastMessage(), QStringLiteral("未指定工程路径!"));
        f.fill(0, QStringLiteral("   "), f.folder.path());
        f.pressOk();
        QCOMPARE(f.lastMessage(), QStringLiteral("工程名称不能为空!"));
        f.fill(0, QStringLiteral(".."), f.folder.path());
        f.pressOk();
        QVERIFY(f.lastMessage().contains(QStringLiteral("路径分隔符")));
        QVERIFY(f.wizard());
    }

    void theGameIsSelectedAndTheDocumentsFolderIsMade() {
        Fixture f;
        // What the focus frame shows is what is chosen.
        const QList<QListWidgetItem*> selected = f.wizard()->typeList()->selectedItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first()->text(), QStringLiteral("游戏项目"));
        QCOMPARE(f.wizard()->typeList()->currentRow(), 0);
        // The default path, the test's own documents folder, is not there yet.
        const std::string documents = f.state.DocumentsFolder;
        QVERIFY(documents.starts_with(f.folder.path()));
        // The default documents folder does not yet exist; creating into it makes it, unlike a
        // typed path.
        QVERIFY(!std::filesystem::exists(documents));
        f.pressOk();
        QVERIFY(f.dialogs.messages.empty());
        QVERIFY(!f.wizard());
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(f.state.project.folder, documents + "/新建工程");
        QVERIFY(std::filesystem::exists(documents + "/新建工程/Game.lua"));
    }

    void aFailureKeepsTheWindowAsTyped() {
        Fixture f;
        // A typed folder that is not there is not made: it may be a slip.
        const std::string typo = f.folder.file("游戏们");
        f.fill(1, QStringLiteral("我的库"), typo);
        f.pressOk();
        QVERIFY(f.wizard());
        QVERIFY(!f.program->workstation());
        QCOMPARE(f.lastMessage(), QString::fromStdString("工程路径不存在：" + typo + "，请检查！"));
        QVERIFY(!std::filesystem::exists(typo));
        QCOMPARE(f.wizard()->nameBox()->text(), QStringLiteral("我的库"));
        QCOMPARE(f.wizard()->pathBox()->text(), QString::fromStdString(typo));
        QCOMPARE(f.wizard()->typeList()->selectedItems().first()->text(), QStringLiteral("支持库"));
        // The project folder cannot be made: its name is longer than a file system allows.
        const QString longName(300, QLatin1Char('a'));
        f.fill(0, longName, f.folder.path());
        f.pressOk();
        QVERIFY(f.wizard());
        QVERIFY(!f.program->workstation());
        QVERIFY2(f.lastMessage().startsWith(QStringLiteral("无法创建工程目录")), qPrintable(f.lastMessage()));
        QCOMPARE(f.wizard()->nameBox()->text(), longName);
    }

    void createsAndOpensAGame() {
        Fixture f;
        // Surrounding spaces are trimmed from the name, and the new project lists core.qlb$ as its
        // only library.
        f.fill(0, QStringLiteral("  我的游戏  "), f.folder.path());
        f.pressOk();
        const std::string game = f.folder.file("我的游戏");
        QVERIFY(!f.wizard());
        QVERIFY(f.program->workstation());
        QVERIFY(f.program->workstation()->liveWindowFlag());
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(QString::fromStdString(f.state.project.name), QStringLiteral("我的游戏"));
        QCOMPARE(readIni(game + "/Project.qmp", "配置", "依赖库"), std::string("core.qlb$"));
        // Game.lua is written in GBK. Its first line records the USERNAME author and the pinned
        // clock, so 2021年3月5日14时7分9秒 follows from the fixture.
        const std::string first = gbkToUtf8(f.folder.read("我的游戏/Game.lua"));
        QCOMPARE(QString::fromStdString(first.substr(0, first.find("\r\n"))),
                 QStringLiteral("--创建作者：ann    创建时间：2021年3月5日14时7分9秒"));
    }

    void overwriteAsksFirst() {
        Fixture f;
        // A Project.qmp marks the folder as an existing project, which leads to the overwrite
        // question.
        f.folder.write("库/Project.qmp", "[配置]\r\n");
        f.folder.write("库/old.txt", "old");
        f.fill(1, QStringLiteral("库"), f.folder.path());
        // Enter answers "否(&N)": the folder stays.
        f.dialogs.messageAnswers = {kAnswerDefaultButton};
        f.pressOk();
        QCOMPARE(f.lastMessage(), QStringLiteral("该工程已经存在！是否覆盖目录，操作不可恢复！"));
        QCOMPARE(f.dialogs.messages.back().kind, int(kBoxYesNo));
        QCOMPARE(f.dialogs.messages.back().defaultResult, int(kResultNo));
        QCOMPARE(f.folder.read("库/old.txt"), std::string("old"));
        f.dialogs.messageAnswers = {kResultNo};
        f.pressOk();
        QCOMPARE(f.folder.read("库/old.txt"), std::string("old"));
        QVERIFY(f.wizard());
        f.dialogs.messageAnswers = {kResultYes};
        f.pressOk();
        QVERIFY(!std::filesystem::exists(f.folder.file("库/old.txt")));
        QVERIFY(std::filesystem::exists(f.folder.file("库/Qlb.lua")));
        QVERIFY(f.state.project.isOpen());
        QCOMPARE(f.state.project.type, ProjectType::Library);
    }

    void aFolderThatIsNotAProjectIsNotOverwritten() {
        Fixture f;
        // Without Project.qmp, the folder is refused with a single OK box, and no overwrite
        // question is asked.
        f.folder.write("照片/a.jpg", "mine");
        f.fill(0, QStringLiteral("照片"), f.folder.path());
        const std::size_t before = f.dialogs.messages.size();
        f.pressOk();
        QCOMPARE(f.dialogs.messages.size(), before + 1);  // refused without asking
        QCOMPARE(f.dialogs.messages.back().kind, int(kBoxOk));
        QVERIFY(f.lastMessage().startsWith(QStringLiteral("该目录不是工程目录")));
        QCOMPARE(f.folder.read("照片/a.jpg"), std::string("mine"));
        QVERIFY(f.wizard());
    }

    void closingTheWindowEndsTheProgram() {
        Fixture f;
        int ended = 0;
        // Closing the wizard ends the program once. Replacing it with a workstation after creating
        // leaves the count at 1.
        f.program->EndProgram = [&] { ++ended; };
        f.wizard()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.wizard());
        QCOMPARE(ended, 1);
        // Replaced by the workstation instead, the program goes on.
        Fixture g;
        g.program->EndProgram = [&] { ++ended; };
        g.fill(0, QStringLiteral("x"), g.folder.path());
        g.pressOk();
        QVERIFY(!g.wizard());
        QCOMPARE(ended, 1);
    }
};

QTEST_MAIN(NewProjectTest)
#include "NewProjectTest.moc"
