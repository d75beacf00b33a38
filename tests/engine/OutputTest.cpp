// The engine's output: print and the engine's own messages through a state's sink.
#include "kel.h"
#include "CapturedState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// The game's chunk name, so messages read as a user's file would.
struct Captured : qmr::test::CapturedState {
    Captured() : CapturedState("@game.lua") {}
};

using Lines = std::vector<std::string>;

TEST(Output, PrintWritesOneLineOfItsValues) {
    struct Case {
        const char* source;
        Lines lines;
    };
    const Case cases[] = {
        {"print('第一行')", {"0|第一行"}},
        {"print(1, nil, true, 2.5)", {"0|1\tnil\ttrue\t2.5"}},
        {"print()", {"0|"}},
        {"print('上\\n下')", {"0|上", "0|下"}},                 // one line for each line break
        {"print('行尾\\r\\n')", {"0|行尾", "0|"}},               // "\r" before "\n" goes
        {"print(setmetatable({}, {__tostring = function() return '物件' end}))", {"0|物件"}},
        {"局部 t = {} print(#tostring(t) > 0)", {"0|true"}},
    };
    for (const auto& c : cases) {
        Captured s;
        EXPECT_EQ(s.run(c.source), 0) << c.source;
        EXPECT_EQ(s.lines, c.lines) << c.source;
    }
}

TEST(Output, ErrorsOfARunGoOutAsRuntimeErrorLines) {
    Captured s;
    EXPECT_NE(s.run("函数 内层() error('出错了') 结束\n内层()\n"), 0);
    ASSERT_GE(s.lines.size(), 3u);
    EXPECT_EQ(s.lines[0], "4|game.lua:1: 出错了");
    EXPECT_EQ(s.lines[1], "0|调用经过：");
    for (std::size_t i = 1; i < s.lines.size(); ++i) EXPECT_EQ(s.lines[i][0], '0') << s.lines[i];

    Captured syntax;
    EXPECT_NE(syntax.run("函数 入口()\n"), 0);
    EXPECT_EQ(syntax.lines, Lines{"4|game.lua:2: 第 1 行的 '函数' 缺少对应的 '结束'（到了文件末尾）"});

    Captured object;  // an error that is no string
    EXPECT_NE(object.run("error({})"), 0);
    ASSERT_FALSE(object.lines.empty());
    EXPECT_EQ(object.lines[0], "4|（错误对象是表，不是文本）");
}

TEST(Output, EngineMessagesAndTheDefaultSink) {
    Captured s;
    Kel_write(s.L, "引擎消息\n第二行", KEL_OUTPUT_RUNTIME_ERROR);
    EXPECT_EQ(s.lines, (Lines{"4|引擎消息", "0|第二行"}));
    // Without a sink of its own a state writes tagged lines to standard output.
    Kel_setoutput(s.L, nullptr, nullptr);
    testing::internal::CaptureStdout();
    s.run("print('到标准输出', 1)");
    Kel_write(nullptr, "没有状态", KEL_OUTPUT_DEBUG);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[调试信息] -> 到标准输出\t1\n[调试信息] -> 没有状态\n");
    EXPECT_EQ(s.lines.size(), 2u);
}

}  // namespace
