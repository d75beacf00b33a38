// What the workstation's debugger sends and shows: breakpoint requests, the stop's text, the watch file.
#include "run/DebugView.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// breakpointRequests compares what was sent with what is wanted. It gives Unbreaks for the dropped
// breakpoints before Breaks for the new ones, each group in list order, and nothing for unchanged
// ones.
TEST(DebugView, OnlyWhatChangedIsSent) {
    using Kind = DebugRequest::Kind;
    const DebugBreakpoint a{"Game.lua", 3}, b{"子/工具.lua", 7}, c{"Game.lua", 9};
    // This breakpoint has the same place as a but a different condition, which the fifth case
    // resends as a single Break.
    DebugBreakpoint aConditional = a;
    aConditional.condition = "分数 > 5";
    const struct {
        std::vector<DebugBreakpoint> sent, wanted;
        std::vector<std::pair<Kind, DebugBreakpoint>> requests;
    } cases[] = {
        {{}, {a, b}, {{Kind::Break, a}, {Kind::Break, b}}},
        {{a, b}, {a, b}, {}},
        {{a, b}, {b}, {{Kind::Unbreak, a}}},
        {{a}, {b, c}, {{Kind::Unbreak, a}, {Kind::Break, b}, {Kind::Break, c}}},
        // A changed condition replaces the breakpoint at its place.
        {{a}, {aConditional}, {{Kind::Break, aConditional}}},
        {{a, b}, {}, {{Kind::Unbreak, a}, {Kind::Unbreak, b}}},
    };
    // The index i in each failure message names the case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto requests = breakpointRequests(cases[i].sent, cases[i].wanted);
        ASSERT_EQ(requests.size(), cases[i].requests.size()) << i;
        for (std::size_t r = 0; r < requests.size(); ++r) {
            EXPECT_EQ(requests[r].kind, cases[i].requests[r].first) << i;
            EXPECT_EQ(requests[r].breakpoint, cases[i].requests[r].second) << i;
        }
    }
}

// debugBreakpoints drops the project breakpoint whose third field is false. It copies the other
// one with path, line, flag, count and condition unchanged.
TEST(DebugView, DisabledBreakpointsAreNotSent) {
    const std::vector<Breakpoint> project = {{"Game.lua", 3, true, 2, "x"}, {"Game.lua", 5, false, 0, ""}};
    const std::vector<DebugBreakpoint> sent = debugBreakpoints(project);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (DebugBreakpoint{"Game.lua", 3, true, 2, "x"}));
}

// Only the last path component is shown, so "子目录/工具.lua" reads as 工具.lua.
TEST(DebugView, StoppedTextNamesTheScriptAndLine) {
    EXPECT_EQ(stoppedText("Game.lua", 12), "已停在 Game.lua 第 12 行");
    EXPECT_EQ(stoppedText("子目录/工具.lua", 3), "已停在 工具.lua 第 3 行");
}

// Watches live in .quillmoor/监视 under the project folder, one expression per line. A line break
// inside an expression is written as a space so that it stays one watch.
TEST(DebugView, WatchesAreKeptOneALine) {
    test::TempProgramFolder folder;
    const std::string project = folder.file("工程");
    EXPECT_TRUE(readWatches(project).empty());  // no file: none
    std::string error;
    ASSERT_TRUE(writeWatches(project, {"分数", "玩家.x + 1", "断\n行"}, &error)) << error;
    EXPECT_EQ(folder.read("工程/.quillmoor/监视"), "分数\n玩家.x + 1\n断 行\n");
    EXPECT_EQ(readWatches(project), (std::vector<std::string>{"分数", "玩家.x + 1", "断 行"}));
    // Blank lines and CR LF endings as another editor may leave them.
    folder.write("工程/.quillmoor/监视", "a\r\n\r\n  \nb");
    EXPECT_EQ(readWatches(project), (std::vector<std::string>{"a", "b"}));
    // No expressions: no file.
    ASSERT_TRUE(writeWatches(project, {}, &error)) << error;
    EXPECT_TRUE(readWatches(project).empty());
    EXPECT_FALSE(std::filesystem::exists(folder.file("工程/.quillmoor/监视")));
}

}  // namespace
}  // namespace qmr
