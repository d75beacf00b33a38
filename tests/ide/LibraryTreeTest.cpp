// The library tree: items, help, insertion, loading and unloading, the dependency list.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include "editor/EditorControl.h"
#include "library/LibraryFormat.h"
#include "platform/Ini.h"
#include "support/ProgramFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>

using namespace qmr;

namespace {

// Header line "--&name&version&remark", then item lines. Kind 1 lines become the 窗口 and 精灵 classes
// under 数据类型. Kind 0 lines become the 绘制 and 文字 method groups. Kind 2 lines become the constants
// PI and E. treeOfALibrary checks exactly this shape.
const char* const kGraphics =
    "--&图形库&2.0&绘图\n"
    "--*1*窗口*创建*i宽,i高*b成功*新建窗口\n"
    "--*1*窗口*关闭*n*n*\n"
    "--*1*精灵*移动*i count,s名字○*b*移动精灵\n"
    "--*0*绘制*画线*n*n*\n"
    "--*0*文字*写字*s*n*\n"
    "--*2*PI*3.14\n"
    "--*2*E*2.71\n";

// Writes three libraries and a game project, then starts the program and opens the project, so
// each test begins with the libraries of its list loaded. The 声音 library also declares a 窗口 class,
// with a 最小化 member, so the completion checks can see two libraries sharing a class name.
struct Fixture : test::ProgramFixture {
    std::string project;
    // The list holds file names, each ended by '$'; the default loads only the standard library.
    Fixture(const std::string& libraries = "core.qlb$") : ProgramFixture("", false) {
        folder.write("lib/core.qlb", MakeLibraryBytes("--&标准支持库&1.0&\n--*0*基础*打印*s*n*\n"));
        folder.write("lib/图形.qlb", MakeLibraryBytes(kGraphics));
        folder.write("lib/声音.qlb", MakeLibraryBytes("--&声音库&1&\n--*1*窗口*最小化*n*n*\n--*0*声音*播放*s*n*\n"));
        // The project file is GBK-encoded with CRLF lines, and only its 依赖库 value changes between
        // tests.
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n依赖库=" +
                                                  libraries + "\r\n"));
        folder.write("p/main.lua", "x\r\n");
        project = folder.file("p");
        program->StartUp();
        w()->setLiveWindowFlag(false);
        program->projects().OpenProject(project);
    }
    QTreeWidget* tree() { return w()->libraryTree(); }
    // Splits on '\n' and drops empty parts, so an empty pane gives an empty list and a single
    // message gives one element.
    QStringList output() { return w()->outputPane()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // Read back from the file on disk, so checks see the list as saved, not as held in memory.
    std::string dependencies() { return readIni(project + "/Project.qmp", "配置", "依赖库"); }
};

// Column-0 texts of the direct children in order, so one call compares one level of a tree.
QStringList childTexts(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

}  // namespace

class LibraryTreeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    // Each library gets one top item named from its header. Below it come 数据类型 first, then the
    // groups in source order, then 公开常量 last. Qt::UserRole + 2 holds the image index, and class
    // members carry the class image rather than a method image.
    void treeOfALibrary() {
        Fixture f("图形.qlb$");
        QCOMPARE(f.tree()->topLevelItemCount(), 1);
        QTreeWidgetItem* lib = f.tree()->topLevelItem(0);
        QCOMPARE(lib->text(0), QStringLiteral("图形库"));
        QCOMPARE(childTexts(lib), (QStringList{"数据类型", "绘制", "文字", "公开常量"}));
        QCOMPARE(childTexts(lib->child(0)), (QStringList{"窗口", "精灵"}));
        QCOMPARE(childTexts(lib->child(0)->child(0)), (QStringList{"创建", "关闭"}));
        QCOMPARE(childTexts(lib->child(3)), (QStringList{"PI", "E"}));
        auto image = [](QTreeWidgetItem* item) { return item->data(0, Qt::UserRole + 2).toInt(); };
        QCOMPARE(image(lib), int(kImageLibrary));
        QCOMPARE(image(lib->child(0)), int(kImageDataTypes));
        QCOMPARE(image(lib->child(0)->child(0)), int(kImageClass));
        QCOMPARE(image(lib->child(0)->child(0)->child(0)), int(kImageClass));
        QCOMPARE(image(lib->child(1)), int(kImageMethodGroup));
        QCOMPARE(image(lib->child(1)->child(0)), int(kImageMethod));
        QCOMPARE(image(lib->child(3)), int(kImageConstants));
        QCOMPARE(image(lib->child(3)->child(0)), int(kImageConstant));
        // Only command items are linked to a command.
        QVERIFY(f.program->libraries().commandOf(lib->child(1)->child(0)));
        // Group and constant items give no command, so code that acts on commands can ignore them
        // by this test alone.
        QVERIFY(!f.program->libraries().commandOf(lib->child(1)));
        QVERIFY(!f.program->libraries().commandOf(lib->child(3)->child(0)));
    }

    // Selecting a command switches the bottom tab from 1 back to 0 and fills the 输出提示 label. The
    // expected help text is pinned character for character, including its spacing and CRLF line
    // ends.
    void helpAndInsertion() {
        Fixture f("图形.qlb$");
        // Path: library, then 数据类型, then 精灵 (the second class), then its only member, 移动.
        QTreeWidgetItem* move = f.tree()->topLevelItem(0)->child(0)->child(1)->child(0);
        QCOMPARE(move->text(0), QStringLiteral("移动"));
        f.w()->bottomTab()->setCurrentIndex(1);
        f.tree()->setCurrentItem(move);
        QCOMPARE(f.w()->bottomTab()->currentIndex(), 0);
        QCOMPARE(f.w()->findChild<QLabel*>(QStringLiteral("输出提示"))->text(),
                 QStringLiteral("命令名：移动\r\n参  数：[数值型]  cou[无参数] [数组型] ,[文本型] 名字 [可空]\r\n"
                                "返回值：[逻辑型] \r\n备  注：移动精灵\r\n"));
        // Double click: deeper than the second level inserts at the caret.
        EditorControl* editor = f.program->pages().currentEditor();
        // The caret goes after the 'x' at column 1; inserting the two-character 移动 leaves it at 1
        // + 2 = 3.
        editor->setCursorPosition(0, 1);
        f.program->libraries().DoubleClicked(move);
        // Run after the first insertion, so the final text proves this second-level item added
        // nothing.
        f.program->libraries().DoubleClicked(f.tree()->topLevelItem(0)->child(0));  // second level: nothing
        QCOMPARE(editor->text(), QStringLiteral("x移动\r\n"));
        int line = 0, column = 0;
        editor->getCursorPosition(&line, &column);
        QCOMPARE(column, 3);
    }

    void loadingAndUnloading() {
        // The list names 图形 before core; the tree follows this load order, so top items are 图形,
        // core, then any later load.
        Fixture f("图形.qlb$core.qlb$");
        // Loaded in list order, then the list is written back in reverse load order.
        QCOMPARE(f.state.LoadedLibraries.size(), size_t(2));
        // Reversed on save: loading 图形 then core writes "core.qlb$图形.qlb$", and each newly loaded
        // library goes to the front.
        QCOMPARE(f.dependencies(), std::string("core.qlb$图形.qlb$"));
        // The queued answer feeds the file dialog the load button opens; the request's title and
        // start folder are checked next.
        f.dialogs.fileAnswers = {f.folder.file("lib/声音.qlb")};
        QTest::mouseClick(f.w()->findChild<QPushButton*>(QStringLiteral("钮加载库")), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(f.dialogs.fileRequests[0].title), QStringLiteral("请选择符合QMR标准的qlb文件"));
        QCOMPARE(f.dialogs.fileRequests[0].folder, f.state.ProgramFolder + "lib");
        QCOMPARE(f.dependencies(), std::string("声音.qlb$core.qlb$图形.qlb$"));
        // The same file again adds nothing.
        f.program->libraries().LoadSupportLibrary(f.folder.file("lib/声音.qlb"));
        // Still three top items: 图形, core and 声音, with no second 声音.
        QCOMPARE(f.tree()->topLevelItemCount(), 3);
        // Completion: the global list is the latest library's; members of both
        // libraries' 窗口 classes stay in their own lists.
        const CompletionLists& c = f.state.completion;
        // 声音 was loaded last, so its command opens the global list; its 窗口 class closes it.
        QVERIFY(QString::fromStdString(c.list(c.G)).startsWith(QStringLiteral("bf★播放\r\n")));
        QVERIFY(QString::fromStdString(c.list(c.G)).endsWith(QStringLiteral("ck★窗口\r\n")));
        // The 窗口 type's list holds only 图形's two members; 声音's 最小化 is kept out.
        QCOMPARE(c.list(c.numberOfType("窗口")), std::string("gb★关闭\r\ncj★创建\r\n"));
        // Unloading: the standard library refuses, whatever its file is called.
        f.tree()->setCurrentItem(f.tree()->topLevelItem(1));
        QCOMPARE(f.tree()->currentItem()->text(0), QStringLiteral("标准支持库"));
        QTest::mouseClick(f.w()->findChild<QPushButton*>(QStringLiteral("钮卸载库")), Qt::LeftButton);
        QCOMPARE(f.lastMessage(), QStringLiteral("标准支持库 不允许被卸载。"));
        QCOMPARE(f.tree()->topLevelItemCount(), 3);
        // Another library goes from the tree, the loaded list and "依赖库".
        f.tree()->setCurrentItem(f.tree()->topLevelItem(0));
        // Item 0 is 图形: one tree item and one loaded entry go, from three to two, and 依赖库 loses
        // it.
        f.program->libraries().UnloadButton();
        QCOMPARE(f.tree()->topLevelItemCount(), 2);
        QCOMPARE(f.state.LoadedLibraries.size(), size_t(2));
        QCOMPARE(f.dependencies(), std::string("声音.qlb$core.qlb$"));
        // A child item selected: nothing.
        f.tree()->setCurrentItem(f.tree()->topLevelItem(0)->child(0));
        f.program->libraries().UnloadButton();
        QCOMPARE(f.tree()->topLevelItemCount(), 2);
    }

    void missingAndDamagedLibraries() {
        // A list name with no file is skipped at opening without any message box; only core loads.
        Fixture f("不存在.qlb$core.qlb$");
        QCOMPARE(f.tree()->topLevelItemCount(), 1);
        QCOMPARE(f.tree()->topLevelItem(0)->text(0), QStringLiteral("标准支持库"));
        QVERIFY(f.dialogs.messages.empty());
        // Chosen, then gone before it is read: passed over.
        f.program->libraries().LoadSupportLibrary(f.folder.file("lib/gone.qlb"));
        QCOMPARE(f.tree()->topLevelItemCount(), 1);
        // A damaged file loads as a library with an empty name, and says so once.
        f.folder.write("lib/坏.qlb", std::string("QMR\0damaged", 11));
        // Cleared first so the check sees only the line this load writes.
        f.w()->outputPane()->clear();
        f.program->libraries().LoadSupportLibrary(f.folder.file("lib/坏.qlb"));
        // The damaged file still adds an item, with an empty name and only the two fixed children.
        // One debug line is written, and the bottom tab moves to 1.
        QCOMPARE(f.tree()->topLevelItemCount(), 2);
        QCOMPARE(f.tree()->topLevelItem(1)->text(0), QString());
        QCOMPARE(childTexts(f.tree()->topLevelItem(1)), (QStringList{"数据类型", "公开常量"}));
        QCOMPARE(f.output(), QStringList{QString::fromStdString("[调试信息] -> 支持库文件已损坏: " +
                                                               f.folder.file("lib/坏.qlb"))});
        QCOMPARE(f.w()->bottomTab()->currentIndex(), 1);
    }

    void missingNamesStayInTheList() {
        // Opening keeps the names it cannot find, after the loaded ones, and names them once.
        Fixture f("core.qlb$mylib.qlb$other.qlb$");
        QCOMPARE(f.dependencies(), std::string("core.qlb$mylib.qlb$other.qlb$"));
        QCOMPARE(f.output(), QStringList{QStringLiteral("[调试信息] -> 以下支持库未找到: mylib.qlb, other.qlb")});
        // Loading and unloading another library keep them too.
        f.program->libraries().LoadSupportLibrary(f.folder.file("lib/声音.qlb"));
        QCOMPARE(f.dependencies(), std::string("声音.qlb$core.qlb$mylib.qlb$other.qlb$"));
        // Top item 1 is 声音, after core; unloading it restores the list as opened.
        f.tree()->setCurrentItem(f.tree()->topLevelItem(1));
        f.program->libraries().UnloadButton();
        QCOMPARE(f.dependencies(), std::string("core.qlb$mylib.qlb$other.qlb$"));
        // Opening again changes nothing; a library of a missing name, loaded from
        // elsewhere, takes its place in the list.
        QVERIFY(f.program->projects().OpenProject(f.project));
        QCOMPARE(f.dependencies(), std::string("core.qlb$mylib.qlb$other.qlb$"));
        QCOMPARE(f.output().size(), 1);
        f.folder.write("elsewhere/mylib.qlb", MakeLibraryBytes("--&我的库&1&\n"));
        f.program->libraries().LoadSupportLibrary(f.folder.file("elsewhere/mylib.qlb"));
        // A file whose name matches a missing entry replaces that entry and, like any new load,
        // moves to the front.
        QCOMPARE(f.dependencies(), std::string("mylib.qlb$core.qlb$other.qlb$"));
        // A project whose libraries are all there writes no line.
        Fixture complete("core.qlb$");
        QVERIFY(complete.output().isEmpty());
    }

    void reopenedGroupsPastTheLimitShowOnce() {
        // 1,000 methods alternating between two groups would give half a million items.
        std::string text = "--&交错库&1&\n";
        // Even i goes to 甲组 and odd i to 乙组, so the group changes on every line.
        for (int i = 0; i < 1000; ++i)
            text += std::string("--*0*") + (i % 2 ? "乙组" : "甲组") + "*命令" + std::to_string(i) + "*n*n*\n";
        Fixture f("core.qlb$");
        f.folder.write("lib/交错.qlb", MakeLibraryBytes(text));
        f.program->libraries().LoadSupportLibrary(f.folder.file("lib/交错.qlb"));
        QTreeWidgetItem* lib = f.tree()->topLevelItem(1);
        // Reopened groups merge, leaving two group items of 500 commands each; 乙组 starts with 命令1,
        // the first odd one.
        QCOMPARE(childTexts(lib), (QStringList{"数据类型", "甲组", "乙组", "公开常量"}));
        QCOMPARE(lib->child(1)->childCount(), 500);
        QCOMPARE(lib->child(2)->child(0)->text(0), QStringLiteral("命令1"));
        QCOMPARE(f.output().size(), 1);
        QVERIFY(f.output()[0].startsWith(QStringLiteral("[调试信息] -> 支持库 交错.qlb 的分组")));
        const std::string& global = f.state.completion.list(f.state.completion.G);
        // Counts newline-ended entries. Each of the 1000 commands adds one to the 23 the global
        // list holds otherwise, so merging the groups loses none.
        QCOMPARE(std::count(global.begin(), global.end(), '\n'), 1000 + 23);
    }

    // With only the shipped core.qlb present, creating a project through the wizard opens a
    // workstation whose tree shows just the standard library.
    void aNewGameShowsTheStandardLibrary() {
        test::ProgramFixture f;
        std::filesystem::create_directories(f.folder.file("lib"));
        std::filesystem::copy_file(std::string(QMR_PROGRAM_DIR) + "/lib/core.qlb", f.folder.file("lib/core.qlb"));
        f.program->commands()[CommandId::NewProjectCommand]();
        // Processed here so the window swap requested by the command has taken place before the
        // wizard is fetched.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NewProjectWindow* wizard = f.program->wizard();
        wizard->typeList()->setCurrentRow(0);
        wizard->pathBox()->setText(QString::fromStdString(f.folder.path()));
        wizard->CreateProject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.program->workstation());
        QCOMPARE(f.program->workstation()->libraryTree()->topLevelItemCount(), 1);
        QCOMPARE(f.program->workstation()->libraryTree()->topLevelItem(0)->text(0), QStringLiteral("标准支持库"));
    }
};

QTEST_MAIN(LibraryTreeTest)
#include "LibraryTreeTest.moc"
