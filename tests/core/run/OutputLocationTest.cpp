// The script and line that real output lines name: checks, runs, tracebacks, the publisher.
#include "run/OutputLocation.h"

#include <gtest/gtest.h>

#include <optional>

#include "script/SharedPatterns.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

/// The project sits where one of the collected runs had it: deep enough that LuaJIT
/// shortens its paths ("...<tail>", the cut falling inside a character).
constexpr std::string_view kProject = "一个很长很长的目录名字 with spaces/我的游戏工程";

struct Project {
    test::TempProgramFolder dir;
    std::string folder = dir.file(kProject);
    Project() {
        const std::string p = std::string(kProject) + "/";
        dir.write(p + "Game.lua", "-- require(\"不存在的\")\nrequire(\"不存在的\")\nrequire(\"脚本.层\")\n函数 入口()\n结束\n");
        dir.write(p + "坏.lua", "函数 入口()\n  打印(\"x\"\n结束\n");
        dir.write(p + "脚本/层.lua", "require \"脚本.缺\"\n层 = {}\n");
        dir.write(p + "脚本/工具.lua", "局部 M = {}\n");
        dir.write(p + "lib/core.qlb", "not a script");
        dir.write("别的工程/Game.lua", "x = 1\n");
        dir.write(p + "a/同名.lua", "");
        dir.write(p + "b/同名.lua", "");
    }
    /// `line` with "{P}" as the project folder and "{O}" as the folder beside it.
    std::string real(std::string line) const {
        for (std::size_t at; (at = line.find("{P}")) != std::string::npos;) line.replace(at, 3, folder);
        for (std::size_t at; (at = line.find("{O}")) != std::string::npos;) line.replace(at, 3, dir.file("别的工程"));
        return line;
    }
    std::optional<OutputLocation> locate(const std::string& line) const {
        static SharedPatterns patterns = [] {
            SharedPatterns p;
            p.compile();
            return p;
        }();
        return locateOutputLine(real(line), folder, patterns.RequirePattern);
    }
};

struct Case {
    const char* line;
    const char* script;  ///< relative to the project; nullptr: the line names nothing
    int line_ = 0;
    int column = 0;
    int length = 0;
};

TEST(OutputLocation, RealLinesOfChecksRunsAndThePublisher) {
    Project p;
    const Case cases[] = {
        // The check: a syntax error in the entry file and in a required script.
        {"[语法错误] -> {P}/Game.lua:6: '结束' expected (to close '如果' at line 3) near '<eof>'", "Game.lua", 6},
        {"[语法错误] -> {P}/脚本/工具.lua:4: unexpected symbol near '结束'", "脚本/工具.lua", 4},
        // LuaJIT shortens a long chunk name, cutting a character in two: its bytes as
        // the runner writes them, and as the pane shows them.
        {"[语法错误] -> ...\x95\xbf的目录名字 with spaces/我的游戏工程/坏.lua:3: ')' expected (to close '(' at "
         "line 2) near '结束'",
         "坏.lua", 3},
        {"[运行错误] -> ...\xae录名字 with spaces/我的游戏工程/脚本/层.lua:4: attempt to index local 'x' (a nil value)",
         "脚本/层.lua", 4},
        {"[调试信息] -> \t...\uFFFD录名字 with spaces/我的游戏工程/脚本/层.lua:7: in function '二'", "脚本/层.lua", 7},
        {"[调试信息] -> \t...\uFFFD\uFFFD的目录名字 with spaces/我的游戏工程/Game.lua:4: in function <...\uFFFD\uFFFD的目录名字 "
         "with spaces/我的游戏工程/Game.lua:2>",
         "Game.lua", 4},
        // A tail that begins inside the project's own folders.
        {"[调试信息] -> \t...工程/脚本/层.lua:11: in function '一'", "脚本/层.lua", 11},
        // A run: the error, then a three-level traceback into the entry file.
        {"[运行错误] -> {P}/脚本/层.lua:4: attempt to index local 'x' (a nil value)", "脚本/层.lua", 4},
        {"[调试信息] -> stack traceback:", nullptr},
        {"[调试信息] -> \t{P}/脚本/层.lua:4: in function '三'", "脚本/层.lua", 4},
        {"[调试信息] -> \t{P}/脚本/层.lua:7: in function '二'", "脚本/层.lua", 7},
        {"[调试信息] -> \t{P}/脚本/层.lua:11: in function '一'", "脚本/层.lua", 11},
        {"[调试信息] -> \t{P}/Game.lua:4: in function <{P}/Game.lua:2>", "Game.lua", 4},
        {"[调试信息] -> \t[C]: in function '甲'", nullptr},
        {"[调试信息] -> \t(tail call): ?", nullptr},
        // Chinese renderings, with and without their tags, and the original wording untagged.
        {"Game.lua:4: 全局变量 'KEL引擎' 是空值，不能取它的成员", "Game.lua", 4},
        {"  Game.lua:12: 在函数 'xx' 中", "Game.lua", 12},
        {"[调试信息] ->   脚本/层.lua:7: 在函数 '二' 中", "脚本/层.lua", 7},
        {"\u3000坏.lua:2: 第 1 行的 '函数' 缺少对应的 '结束'", "坏.lua", 2},
        {"{P}/Game.lua:9: attempt to call a nil value", "Game.lua", 9},
        // Chunk names written otherwise: Windows separators, a "./" in front.
        {"脚本\\层.lua:11: in function '一'", "脚本/层.lua", 11},
        {"./脚本/层.lua:5: x", "脚本/层.lua", 5},
        // A name without its folders: the one script of that name, none when there are two.
        {"  层.lua:7: 在函数 '二' 中", "脚本/层.lua", 7},
        {"同名.lua:1: x", nullptr},
        // A missing required script: the require line that names it, the name selected
        // (the commented-out one passed over; a dotted name in a sub-folder's script).
        {"[调试信息] -> 文件不存在 {P}/不存在的.lua", "Game.lua", 2, 9, 12},
        {"[调试信息] -> 文件不存在 {P}/脚本/缺.lua", "脚本/层.lua", 1, 9, 10},
        {"[调试信息] -> 文件不存在 {P}/没人要的.lua", nullptr},
        {"[调试信息] -> 文件不存在 {O}/x.lua", nullptr},
        // The publisher's script lines.
        {"[正在处理] -> {P}/脚本/层.lua", "脚本/层.lua", 1},
        {"[正在处理] -> {P}/已删除.lua", nullptr},
        // A library's code, code from a string, files outside the project, no file at all.
        {"[运行错误] -> /usr/lib/quillmoor/lib/core.qlb:73: attempt to index local 'self' (a nil value)", nullptr},
        {"[调试信息] -> \t{P}/lib/core.qlb:73: in function '启动'", nullptr},
        {"[调试信息] -> \t...ces/我的游戏工程/lib/core.qlb:73: in function '启动'", nullptr},
        {"[运行错误] -> [string \"return nil + 1\"]:1: attempt to perform arithmetic on a nil value", nullptr},
        {"[调试信息] -> \t{O}/Game.lua:1: in main chunk", nullptr},
        {"[调试信息] -> \t{P}/../别的工程/Game.lua:1: in main chunk", nullptr},
        {"[运行错误] -> {P}/已删除.lua:3: x", nullptr},
        {"[运行错误] -> {P}/脚本:3: x", nullptr},  // a folder
        // Lines without a place.
        {"[调试信息] -> 分数:10: 好", nullptr},
        {"[调试信息] -> 程序调试结束,共耗时 0.533 秒", nullptr},
        {"[编译信息] -> 编译完成!正在打开工程目录...耗时 0.764 秒!", nullptr},
        {"[调试信息] -> Game.lua:0: x", nullptr},
        {"[调试信息] -> Game.lua:: x", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = p.locate(c.line);
        if (!c.script) {
            EXPECT_FALSE(got) << c.line << " -> " << (got ? got->path : "");
            continue;
        }
        const OutputLocation want{p.folder + "/" + c.script, c.line_, c.column, c.length};
        EXPECT_EQ(got, std::optional(want)) << c.line << " -> " << (got ? got->path + ":" + std::to_string(got->line) : "nothing");
    }
}

TEST(OutputLocation, ProjectFolderWrittenOtherwise) {
    Project p;
    static SharedPatterns patterns = [] {
        SharedPatterns s;
        s.compile();
        return s;
    }();
    const std::string line = p.real("{P}/脚本/层.lua:4: x");
    const auto withSlash = locateOutputLine(line, p.folder + "/", patterns.RequirePattern);
    ASSERT_TRUE(withSlash);
    EXPECT_EQ(withSlash->path, p.folder + "/脚本/层.lua");
    EXPECT_FALSE(locateOutputLine(line, "", patterns.RequirePattern));  // no project open
}

TEST(OutputLocation, ThePaneShowsTheProjectsPathsRelativeToIt) {
    Project p;
    struct Shown {
        const char* line;
        const char* shown;
    };
    const Shown cases[] = {
        {"[运行错误] -> {P}/Game.lua:6: 出错", "[运行错误] -> Game.lua:6: 出错"},
        {"[调试信息] ->   {P}/脚本/层.lua:2: 在 {P}/脚本/层.lua:1 定义的函数中",
         "[调试信息] ->   脚本/层.lua:2: 在 脚本/层.lua:1 定义的函数中"},
        // Shortened by LuaJIT, the cut inside a character: still the project's script.
        {"[运行错误] -> ...\xae录名字 with spaces/我的游戏工程/脚本/层.lua:4: 出错", "[运行错误] -> 脚本/层.lua:4: 出错"},
        {"[调试信息] ->   ...\uFFFD\uFFFD的目录名字 with spaces/我的游戏工程/Game.lua:4: 在 ...\uFFFD\uFFFD的目录名字 "
         "with spaces/我的游戏工程/Game.lua:3 定义的函数中",
         "[调试信息] ->   Game.lua:4: 在 Game.lua:3 定义的函数中"},
        // Another project's file, a library, a folder whose name only ends so, other text: as they were.
        {"[调试信息] -> {O}/Game.lua:1: x", "[调试信息] -> {O}/Game.lua:1: x"},
        {"[调试信息] ->   ...ces/我的游戏工程/lib/core.qlb:73: 在函数 '启动' 中",
         "[调试信息] ->   ...ces/我的游戏工程/lib/core.qlb:73: 在函数 '启动' 中"},
        {"[调试信息] -> /x{P}/Game.lua:1: y", "[调试信息] -> /x{P}/Game.lua:1: y"},
        {"[编译信息] -> 编译完成!正在打开工程目录...耗时 0.764 秒!", "[编译信息] -> 编译完成!正在打开工程目录...耗时 0.764 秒!"},
    };
    for (const Shown& c : cases) EXPECT_EQ(shownOutputLine(p.real(c.line), p.folder), p.real(c.shown)) << c.line;
    EXPECT_EQ(shownOutputLine(p.real("{P}/Game.lua:6: x"), p.folder + "/"), "Game.lua:6: x");
    EXPECT_EQ(shownOutputLine(p.real("{P}/Game.lua:6: x"), ""), p.real("{P}/Game.lua:6: x"));  // no project open
}

TEST(OutputLocation, PlacesReadFromTheTextAlone) {
    using K = NamedPlace::Kind;
    struct Parse {
        const char* line;
        std::optional<NamedPlace> place;
    };
    const Parse cases[] = {
        {"C:\\游戏 工程\\Game.lua:3: x", NamedPlace{K::Chunk, "C:\\游戏 工程\\Game.lua", 3}},
        {"[运行错误] -> a b/c.lua:12:34: x", NamedPlace{K::Chunk, "a b/c.lua", 12}},
        {"[调试信息] -> 文件不存在 /p/a b.lua\r", NamedPlace{K::MissingScript, "/p/a b.lua", 0}},
        {"文件不存在 ", std::nullopt},
        {"[正在处理] -> /p/a.LUA", NamedPlace{K::PackedScript, "/p/a.LUA", 0}},
        {"[正在处理] -> 正在打包", std::nullopt},
        {"[调试信息] -> =stdin:1: x", std::nullopt},
        {"[调试信息] -> Game.lua:99999999999: x", std::nullopt},
    };
    for (const Parse& c : cases) EXPECT_EQ(parseOutputPlace(c.line), c.place) << c.line;
}

}  // namespace
}  // namespace qmr
