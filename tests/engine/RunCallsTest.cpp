// What a runner asks of the engine: running files, calling the entry function,
// where require looks, and the script's arguments.
#include "kel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/Codec.h"
#include "support/TempProgramFolder.h"
#include "CapturedState.h"

namespace {

using Captured = qmr::test::CapturedState;

using Lines = std::vector<std::string>;

TEST(RunCalls, FilesAndTheEntryFunction) {
    qmr::test::TempProgramFolder dir;
    dir.write("main.lua", qmr::utf8ToGbk("print(\"载入\")\n函数 入口() print(\"入口\") 结束\n"));
    Captured s;
    // Loading main.lua prints 载入 once; the entry call then prints 入口.
    EXPECT_EQ(Kel_runfile(s.L, dir.file("main.lua").c_str()), 0);
    EXPECT_EQ(Kel_callglobal(s.L, "入口"), 0);
    EXPECT_EQ(Kel_callglobal(s.L, "没有"), 0);  // not defined: nothing to call
    EXPECT_EQ(s.run("入口 = 5"), 0);
    EXPECT_EQ(Kel_callglobal(s.L, "入口"), 0);  // not a function
    // Neither the undefined name nor the number 5 produced output, so only two lines.
    EXPECT_EQ(s.lines, (Lines{"0|载入", "0|入口"}));

    EXPECT_EQ(s.run("函数 入口() error('入口坏了') 结束"), 0);
    EXPECT_NE(Kel_callglobal(s.L, "入口"), 0);
    ASSERT_GE(s.lines.size(), 3u);
    // The error line uses the chunk name test from run and sits third, after the two earlier
    // lines.
    EXPECT_EQ(s.lines[2], "4|test:1: 入口坏了");

    s.lines.clear();
    EXPECT_NE(Kel_runfile(s.L, dir.file("none.lua").c_str()), 0);
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0], "4|无法打开 " + dir.file("none.lua") + "：没有那个文件或目录");
    EXPECT_EQ(Kel_gettop(s.L), 0);  // every call leaves the stack as it found it
}

TEST(RunCalls, RequireLooksInTheProjectAndAtPreloadedScripts) {
    qmr::test::TempProgramFolder dir;
    // Drops the last character of path(), so the not-found message below can be matched as folder
    // + '/没有.lua'.
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    dir.write("工具.lua", qmr::utf8ToGbk("返回 { 名 = \"工具\" }\n"));
    dir.write("x.y.lua", qmr::utf8ToGbk("局部 名 = ... 返回 名 .. \"!\"\n"));
    dir.write("坏.lua", qmr::utf8ToGbk("如果 则\n"));
    Captured s;
    Kel_setpath(s.L, folder.c_str());
    // Preloading maps x.y to its file, which Lua's usual dot-to-folder search would not find; the
    // module receives its name as ..., hence x.y!.
    Kel_preload(s.L, "x.y", dir.file("x.y.lua").c_str());
    Kel_preload(s.L, "坏", dir.file("坏.lua").c_str());
    EXPECT_EQ(s.run("print(require('工具').名, require('x.y'), type(require('jit.vmdef')), type(require('bit')))"), 0);
    EXPECT_EQ(s.lines, (Lines{"0|工具\tx.y!\ttable\ttable"}));  // the engine's own modules too
    s.lines.clear();
    EXPECT_NE(s.run("require('坏')"), 0);
    ASSERT_FALSE(s.lines.empty());
    // A load error spans two lines: a header naming the module and its file, then the parser's
    // message indented under 0|.
    EXPECT_EQ(s.lines[0], "4|加载模块 '坏'（文件 '" + dir.file("坏.lua") + "'）时出错：");
    ASSERT_GE(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[1], "0|  " + dir.file("坏.lua") + ":1: 这里不该出现 '则'");
    s.lines.clear();
    EXPECT_NE(s.run("require('没有')"), 0);
    // The search list must include the project folder's candidate for 没有.
    EXPECT_NE(s.all().find("\n0|  没有文件 '" + folder + "/没有.lua'\n"), std::string::npos) << s.all();
}

TEST(RunCalls, PreloadedTextsRunOnceUnderTheirChunkName) {
    Captured s;
    // The text is copied: the caller's buffer may go before require asks for it.
    std::string text = "局部 名 = ...\n次数 = (次数 或 0) + 1\n返回 { 名 = 名 }\n";
    Kel_preloadbuffer(s.L, "sub/a", text.data(), text.size(), "=游戏脚本2");
    // Two names with the same text are separate modules, which is why 次数 is 2 after the second
    // require.
    Kel_preloadbuffer(s.L, "sub\\a", text.data(), text.size(), "=游戏脚本2");
    text.assign(text.size(), 'x');
    const std::string broken = "如果 则\n";
    Kel_preloadbuffer(s.L, "坏", broken.data(), broken.size(), "=游戏脚本3");
    const std::string failing = "\nerror('模块坏了')\n";
    Kel_preloadbuffer(s.L, "错", failing.data(), failing.size(), "=游戏脚本4");
    // A null, zero-length text is an empty chunk; requiring it gives true, as the second expected
    // line shows.
    Kel_preloadbuffer(s.L, "空", nullptr, 0, "=游戏脚本5");

    EXPECT_EQ(s.run("局部 甲 = require('sub/a') 局部 乙 = require('sub/a') print(甲.名, 甲 == 乙, 次数)"), 0);
    EXPECT_EQ(s.run("print(require('sub\\\\a').名, 次数, require('空'))"), 0);
    EXPECT_EQ(s.lines, (Lines{"0|sub/a\ttrue\t1", "0|sub\\a\t2\ttrue"}));  // each name is a module of its own
    s.lines.clear();
    EXPECT_NE(s.run("require('坏')"), 0);
    ASSERT_FALSE(s.lines.empty());
    // The chunk name's leading = is dropped in messages: =游戏脚本3 shows as 游戏脚本3.
    EXPECT_EQ(s.lines[0], "4|加载模块 '坏'（游戏脚本3）时出错：");
    EXPECT_NE(s.all().find("\n0|  游戏脚本3:1: 这里不该出现 '则'\n"), std::string::npos) << s.all();
    s.lines.clear();
    EXPECT_NE(s.run("require('错')"), 0);
    // The error is placed on the script's second line because the text opens with a newline.
    EXPECT_NE(s.all().find("游戏脚本4:2: 模块坏了"), std::string::npos) << s.all();
    EXPECT_EQ(Kel_gettop(s.L), 0);
}

TEST(RunCalls, ArgAsTheStandAloneInterpreterSetsIt) {
    Captured s;
    const char* argv[] = {"/程序/qmr-runner", "/游戏/main.lua", "第一", "--二"};
    // The last argument is the index of the script in argv: entries before it get negative
    // indices, the script gets arg[0], and later ones arg[1], arg[2]; #arg counts only those.
    Kel_setargs(s.L, 4, argv, 1);
    EXPECT_EQ(s.run("print(arg[-1], arg[0], arg[1], arg[2], #arg, arg[3], arg[-2])"), 0);
    EXPECT_EQ(s.lines, (Lines{"0|/程序/qmr-runner\t/游戏/main.lua\t第一\t--二\t2\tnil\tnil"}));
    s.lines.clear();
    // With argc 2 only the runner and the script remain, so #arg is 0.
    Kel_setargs(s.L, 2, argv, 1);  // no arguments of the script's own
    EXPECT_EQ(s.run("print(#arg, arg[0])"), 0);
    EXPECT_EQ(s.lines, (Lines{"0|0\t/游戏/main.lua"}));
}

}  // namespace
