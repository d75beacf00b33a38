// The check-and-run sequence shared by the command line and the workstation.
#include "run/ProjectRun.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run/EngineBridge.h"
#include "app/AppState.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "script/SharedPatterns.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

using V = std::vector<std::string>;

/// The real engine, a project folder with scripts, and the lines a check writes.
struct Checked {
    // A TempProgramFolder path ends in a slash, so the project folder is <temp>/game with no slash
    // after it.
    test::TempProgramFolder dir;
    std::string folder = dir.path() + "game";
    // Built from the real program folder; each test asserts engine.ok before it runs a check.
    EngineCheck engine = CheckEngine(std::string(QMR_PROGRAM_DIR) + "/");
    EngineBridge bridge;
    SharedPatterns patterns;
    V lines;
    // Declared after bridge, patterns and lines, so all three are built before run is constructed.
    ProjectRun run{bridge, patterns.RequirePattern, [this](const std::string& text, int kind) {
                       lines.push_back(outputLine(text, kind));
                   }};
    Checked() {
        patterns.compile();
        // The bridge is given the engine only when the engine check succeeded.
        if (engine.ok) bridge.setEngine(engine.engine.get());
        bridge.Open();
        // Scripts are written GBK-encoded; "bit" is an engine module, so only 工具.lua is required.
        dir.write("game/main.lua", utf8ToGbk("局部 工具 = require \"工具\"\nrequire \"bit\"\n"));
        dir.write("game/工具.lua", utf8ToGbk("返回 {}\n"));
        dir.write("game/页.lua", utf8ToGbk("require \"别的\"\n"));
        dir.write("game/别的.lua", "x = 1\n");
    }
    // The entry file is main.lua in the project folder; with no page getter the check follows the
    // entry file's requires.
    CheckRequest request(std::function<std::string()> page = {}) const {
        return {folder, folder + "/main.lua", std::move(page), {}};
    }
};

// In Run mode a successful check writes only the start line.
TEST(ProjectRun, TheCommandLineFollowsTheEntryFileTheWorkstationItsPage) {
    Checked s;
    ASSERT_TRUE(s.engine.ok) << s.engine.text;
    ASSERT_TRUE(s.run.ProjectCheck(s.request(), CheckMode::Run));
    EXPECT_EQ(s.lines, V{"[调试信息] -> 程序调试开始..."});
    EXPECT_EQ(s.run.required(), V{s.folder + "/工具.lua"});
    // The argument list is entry, "stdout", libraries joined with '|', project folder, then
    // required scripts joined with '|'.
    const RunnerArguments arguments = s.run.runnerArguments({"/程序/lib/core.qlb"});
    EXPECT_EQ(arguments.toList(),
              (V{s.folder + "/main.lua", "stdout", "/程序/lib/core.qlb|", s.folder, s.folder + "/工具.lua|"}));

    // The page's text is read after the save, and its requires are the ones followed.
    V order;
    // The page getter records when it is called, so the order of save and read can be checked.
    CheckRequest page = s.request([&] {
        order.push_back("page");
        return std::string("require \"页\"\n");
    });
    page.saveAll = [&] {
        order.push_back("save");
        return true;
    };
    s.lines.clear();
    ASSERT_TRUE(s.run.ProjectCheck(page, CheckMode::Run));
    EXPECT_EQ(order, (V{"save", "page"}));
    // Only the page's requires are listed; 工具.lua from the previous check is gone.
    EXPECT_EQ(s.run.required(), (V{s.folder + "/页.lua", s.folder + "/别的.lua"}));  // not the last check's
    EXPECT_EQ(s.lines.size(), 1u);

    // A save the user cancelled ends the check before anything is checked.
    order.clear();
    page.saveAll = [&] {
        order.push_back("save");
        return false;
    };
    s.lines.clear();
    // A save that returns false ends the check with a failure and a cancellation line; the page
    // getter is never called.
    EXPECT_FALSE(s.run.ProjectCheck(page, CheckMode::Run));
    EXPECT_EQ(order, V{"save"});
    EXPECT_EQ(s.lines, (V{"[调试信息] -> 程序调试开始...", "[调试信息] -> 已取消：页面没有保存"}));
}

// Report mode adds a closing line with the time taken after the start line.
TEST(ProjectRun, ReportsAndFailures) {
    Checked s;
    ASSERT_TRUE(s.engine.ok) << s.engine.text;
    ASSERT_TRUE(s.run.ProjectCheck(s.request(), CheckMode::Report));
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[1].rfind("[调试信息] -> 程序调试结束,共耗时 ", 0), 0u) << s.lines[1];
    EXPECT_TRUE(s.lines[1].ends_with(" 秒"));

    s.lines.clear();
    // Quiet mode writes the start line and nothing after it.
    ASSERT_TRUE(s.run.ProjectCheck(s.request(), CheckMode::Quiet));
    EXPECT_EQ(s.lines.size(), 1u);  // the start line only

    struct Case {
        const char* what;
        const char* main;
        std::string line;
    };
    const Case cases[] = {
        {"a syntax error in the entry file", "函数 入口()\n",
         "[语法错误] -> " + s.folder + "/main.lua:2: 第 1 行的 '函数' 缺少对应的 '结束'（到了文件末尾）"},
        {"a missing script", "require \"nothere\"\n", "[调试信息] -> 文件不存在 " + s.folder + "/nothere.lua"},
    };
    // main.lua is rewritten for each case, and each failure writes the start line and then exactly
    // one line.
    for (const auto& c : cases) {
        s.dir.write("game/main.lua", c.main);
        s.lines.clear();
        EXPECT_FALSE(s.run.ProjectCheck(s.request(), CheckMode::Report)) << c.what;
        EXPECT_EQ(s.lines, (V{"[调试信息] -> 程序调试开始...", c.line})) << c.what;
    }

    // Scripts that are no readable files say what they are, before the engine reads them.
    std::filesystem::create_directory(s.folder + "/目录.lua");
    s.dir.write("game/main.lua", "require \"目录\"\n");
    s.lines.clear();
    EXPECT_FALSE(s.run.ProjectCheck(s.request(), CheckMode::Run));
    EXPECT_EQ(s.lines.back(), "[调试信息] -> 文件无法读取 " + s.folder + "/目录.lua（是一个目录）");
    std::filesystem::remove(s.folder + "/main.lua");
    std::filesystem::create_directory(s.folder + "/main.lua");
    s.lines.clear();
    EXPECT_FALSE(s.run.ProjectCheck(s.request(), CheckMode::Run));
    EXPECT_EQ(s.lines, (V{"[调试信息] -> 程序调试开始...", "[调试信息] -> 文件无法读取 " + s.folder + "/main.lua（是一个目录）"}));
    std::filesystem::remove(s.folder + "/main.lua");
    s.dir.write("game/main.lua", "");
    // One byte past kMaxReadBytes is enough to be refused as too large; the message names 256 MiB.
    std::filesystem::resize_file(s.folder + "/main.lua", kMaxReadBytes + 1);  // sparse: takes no room
    s.lines.clear();
    EXPECT_FALSE(s.run.ProjectCheck(s.request(), CheckMode::Run));
    EXPECT_EQ(s.lines.back(), "[调试信息] -> 文件无法读取 " + s.folder + "/main.lua（文件过大（超过 256 MiB））");
}

// Libraries come from the 依赖库 entry of the GBK-encoded Project.qmp, split on '$'; empty parts and
// names with no file in lib are dropped, and the listed order is kept.
TEST(ProjectRun, TheProjectLibrariesAreTheListedOnesInTheLibFolder) {
    test::TempProgramFolder program;
    program.write("lib/core.qlb", "x");
    program.write("lib/其他.qlb", "x");
    program.write("game/Project.qmp", utf8ToGbk("[配置]\r\n依赖库=core.qlb$没有.qlb$$其他.qlb$\r\n"));
    EXPECT_EQ(projectLibraries(program.path(), program.file("game")),
              (V{program.file("lib/core.qlb"), program.file("lib/其他.qlb")}));
    // A project with no Project.qmp has no libraries.
    program.write("plain/main.lua", "");
    EXPECT_EQ(projectLibraries(program.path(), program.file("plain")), V{});
}

}  // namespace
}  // namespace qmr
