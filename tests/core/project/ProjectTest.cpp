// The project file, the history rules, the folder listing and the wizard's logic.
#include "project/NewProject.h"
#include "project/Project.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Codec.h"
#include "platform/Ini.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

using V = std::vector<std::string>;

TEST(ProjectFile, ReadsTheKeys) {
    test::TempProgramFolder dir;
    dir.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=我的游戏\r\n工程类型=1\r\n入口文件=Game.lua\r\n依赖库=core.qlb$\r\n"));
    ProjectInfo info;
    readProjectFile(dir.file("p"), info);
    EXPECT_EQ(info.folder, dir.file("p"));
    EXPECT_EQ(info.name, "我的游戏");
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.entryPath, dir.file("p/Game.lua"));
    // Missing file: empty texts, type 0, an entry path that is the folder itself.
    ProjectInfo none;
    readProjectFile(dir.file("q"), none);
    EXPECT_EQ(none.type, 0);
    EXPECT_EQ(none.entryPath, dir.file("q/"));
    for (const char* type : {"x", "-1", "99999999999", ""}) {
        dir.write("t/Project.qmp", std::string("[配置]\r\n") + utf8ToGbk("工程类型") + "=" + type + "\r\n");
        ProjectInfo t;
        readProjectFile(dir.file("t"), t);
        EXPECT_EQ(t.type, 0) << type;
    }
}

TEST(History, OpeningMovesTheFolderToTheFrontAndKeepsThree) {
    std::string h;
    for (const char* folder : {"/A", "/B", "/C", "/D"}) h = AddToHistory(h, folder).value;
    EXPECT_EQ(h, "/D$/C$/B$");
    HistoryUpdate again = AddToHistory(h, "/B");
    EXPECT_EQ(again.value, "/B$/D$/C$");
    EXPECT_EQ(again.entries, (V{"/B", "/D", "/C"}));
    // Letter case keeps two spellings apart.
    EXPECT_EQ(AddToHistory("/a$/B$", "/A").value, "/A$/a$/B$");
    EXPECT_EQ(removeFromHistory("/x$/y$/x$", "/x"), "/y$");
    EXPECT_EQ(removeFromHistory("/x$/y$", "/X"), "/x$/y$");
}

TEST(ProjectFolder, ListingAndWhichFilesOpen) {
    test::TempProgramFolder dir;
    for (const char* f : {"p/b.txt", "p/a.lua", "p/c.lua.bak", "p/d.txt.bak", "p/img/x.png", "p/img/deep/y.lua"})
        dir.write(f, "x");
    ProjectListing l = listProjectFolder(dir.file("p"));
    ASSERT_TRUE(l.readable);
    EXPECT_EQ(l.files, (V{"a.lua", "b.txt", "c.lua.bak", "d.txt.bak"}));
    ASSERT_EQ(l.folders.size(), 1u);
    EXPECT_EQ(l.folders[0].name, "img");
    EXPECT_EQ(l.folders[0].files, V{"x.png"});  // sub-subfolders are not shown
    EXPECT_FALSE(listProjectFolder(dir.file("none")).readable);

    struct Case { const char* path; bool opens; };
    const Case cases[] = {{"/p/a.lua", true}, {"/p/b.txt", true}, {"/p/c.lua.bak", true},
                          {"/p/d.txt.bak", false}, {"/p/img/x.png", false}, {"/p/img", false},
                          {"/p/A.LUA", false}, {"/p.lua/x.png", true}};
    for (const auto& c : cases) EXPECT_EQ(opensAsPage(c.path), c.opens) << c.path;
}

TEST(Autosave, IntervalNeverWrapsAndIsHeldToATimersRange) {
    struct Case { std::int64_t minutes; int ms; };
    const Case cases[] = {
        {0, 0}, {-5, 0}, {1, 60000}, {2, 120000},
        {35791, 2147460000},                 // the last whole minute a timer takes
        {35792, 2147483647},                 // one more would pass 2^31 - 1 ms
        {71583, 2147483647},                 // wrapped to a negative period in 32 bits
        {2147483647, 2147483647},            // the largest "备份间隔" that reads as a number
        {INT64_MAX, 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(autosaveIntervalMs(c.minutes), c.ms) << c.minutes;
}

TEST(NewScript, ExtensionAddedOnlyWhenTheNameHasNone) {
    struct Case { const char* typed; const char* saved; };
    const Case cases[] = {
        {"/p/敌人", "/p/敌人.lua"},     {"/p/a.lua", "/p/a.lua"},       {"/p/notes.txt", "/p/notes.txt"},
        {"/p.d/readme", "/p.d/readme.lua"}, {"/p/.hidden", "/p/.hidden.lua"}, {"/p/a.", "/p/a.lua"},
    };
    for (const auto& c : cases) EXPECT_EQ(withScriptExtension(c.typed), c.saved) << c.typed;
}

TEST(NewProject, PlanChecksTypeNameAndPath) {
    struct Case { int item; const char* name; const char* path; NewProjectPlan::Outcome outcome; const char* result; };
    const Case cases[] = {
        {0, "  我的游戏  ", "/游戏", NewProjectPlan::Ready, "/游戏/我的游戏"},
        {1, "库", " /x/ ", NewProjectPlan::Ready, "/x/库"},
        {2, "界面", "/x", NewProjectPlan::Nothing, ""},
        {-1, "a", "/x", NewProjectPlan::Nothing, ""},
        {0, "a", "   ", NewProjectPlan::Message, "未指定工程路径!"},
        {0, "  ", "/x", NewProjectPlan::Message, "工程名称不能为空!"},
        {0, "..", "/x", NewProjectPlan::Message, ""},
        {0, ".", "/x", NewProjectPlan::Message, ""},
        {0, "a/b", "/x", NewProjectPlan::Message, ""},
        {0, "a\\b", "/x", NewProjectPlan::Message, ""},
    };
    for (const auto& c : cases) {
        NewProjectPlan p = planNewProject(c.item, c.name, c.path);
        EXPECT_EQ(p.outcome, c.outcome) << c.name;
        if (c.outcome == NewProjectPlan::Ready) {
            EXPECT_EQ(p.folder, c.result);
        }
        if (c.outcome == NewProjectPlan::Message && *c.result) {
            EXPECT_EQ(p.message, c.result);
        }
        if (c.outcome == NewProjectPlan::Message) {
            EXPECT_FALSE(p.message.empty());
        }
    }
    EXPECT_EQ(planNewProject(0, "  我的游戏  ", "/游戏").name, "我的游戏");
    EXPECT_EQ(planNewProject(1, "x", "/y").type, 2);
}

std::tm at20210305() {
    std::tm t{};
    t.tm_year = 121;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    return t;
}

TEST(NewProject, WritesProjectFileAndTemplateInGbk) {
    test::TempProgramFolder dir;
    NewProjectPlan game = planNewProject(0, "我的游戏", dir.path());
    ASSERT_TRUE(writeNewProject(game, at20210305(), "ann"));
    const std::string qmp = dir.read("我的游戏/Project.qmp");
    EXPECT_EQ(qmp, utf8ToGbk("[配置]\r\n工程名称=我的游戏\r\n工程类型=1\r\n入口文件=Game.lua\r\n依赖库=core.qlb$\r\n"));
    const std::string text = gbkToUtf8(dir.read("我的游戏/Game.lua"));
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "--创建作者：ann    创建时间：2021年3月5日14时7分9秒");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);  // 23 lines, none after the last
    EXPECT_TRUE(text.ends_with("\r\n结束"));
    EXPECT_FALSE(writeNewProject(game, at20210305(), "ann"));  // the folder exists now

    NewProjectPlan lib = planNewProject(1, "库", dir.path());
    ASSERT_TRUE(writeNewProject(lib, at20210305(), ""));
    EXPECT_EQ(readIni(dir.file("库/Project.qmp"), "配置", "依赖库"), "");
    EXPECT_EQ(readIni(dir.file("库/Project.qmp"), "配置", "入口文件"), "Qlb.lua");
    const std::string libText = gbkToUtf8(dir.read("库/Qlb.lua"));
    EXPECT_EQ(std::count(libText.begin(), libText.end(), '\n'), 38);
    EXPECT_TRUE(libText.starts_with("--[[\r\n创建作者：    创建时间：2021年3月5日14时7分9秒\r\n"));
    EXPECT_TRUE(libText.ends_with("\r\n--]]"));
    EXPECT_NE(libText.find("\r\n\t\t返回 a\r\n"), std::string::npos);

    // A parent folder that does not exist: nothing is written.
    EXPECT_FALSE(writeNewProject(planNewProject(0, "x", dir.file("no/such")), at20210305(), ""));
}

TEST(NewProject, RemovingAnOldFolderIsSafe) {
    test::TempProgramFolder dir;
    dir.write("old/a.lua", "1");
    dir.write("old/sub/b.txt", "2");
    dir.write("outside/keep.txt", "keep");
    std::filesystem::create_directory_symlink(dir.file("outside"), dir.file("old/link"));
    EXPECT_TRUE(removeProjectFolder(dir.file("old"), "/nonexistent/program/"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("old")));
    EXPECT_EQ(dir.read("outside/keep.txt"), "keep");  // the link went, not what it named

    dir.write("prog/quillmoor", "x");
    EXPECT_FALSE(removeProjectFolder(dir.file("prog"), dir.file("prog/")));
    EXPECT_FALSE(removeProjectFolder(dir.path(), dir.file("prog/")));  // holds the program folder
    EXPECT_TRUE(std::filesystem::exists(dir.file("prog/quillmoor")));
    EXPECT_FALSE(removeProjectFolder("/", ""));
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_FALSE(removeProjectFolder(home, ""));
    }
}

}  // namespace
}  // namespace qmr
