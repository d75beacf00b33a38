// The runner's command line: built by the command line and the workstation, read by the runner.
#include "run/RunnerArguments.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

using V = std::vector<std::string>;

// With no game arguments the list has five entries; game arguments are appended after them.
TEST(RunnerArguments, BuildsTheSixFieldsAndReadsThemBack) {
    RunnerArguments a;
    a.entry = "/我的 游戏/main.lua";
    a.libraries = {"/程序/lib/core.qlb", "/程序/lib/其他 库.qlb"};
    a.projectFolder = "/我的 游戏";
    a.required = {"/我的 游戏/工具.lua"};
    EXPECT_EQ(a.toList(), (V{"/我的 游戏/main.lua", "stdout", "/程序/lib/core.qlb|/程序/lib/其他 库.qlb|", "/我的 游戏",
                             "/我的 游戏/工具.lua|"}));
    // An empty game argument is kept through the round trip, as are arguments with spaces.
    a.gameArguments = {"--关卡", "3", ""};
    const auto back = RunnerArguments::parse(a.toList());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toList(), a.toList());
    EXPECT_EQ(back->libraries, a.libraries);
    EXPECT_EQ(back->required, a.required);
    EXPECT_EQ(back->gameArguments, a.gameArguments);
}

// Empty library and required lists become empty fields, never missing ones; parse refuses a list
// shorter than five entries.
TEST(RunnerArguments, EmptyFieldsAndTooFewFields) {
    RunnerArguments a;
    a.entry = "/g/main.lua";
    a.projectFolder = "/g";
    EXPECT_EQ(a.toList(), (V{"/g/main.lua", "stdout", "", "/g", ""}));  // empty lists stay as empty fields
    const auto back = RunnerArguments::parse({"/g/main.lua", "stdout", "", "/g", ""});
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->libraries.empty());
    EXPECT_TRUE(back->required.empty());
    EXPECT_TRUE(back->gameArguments.empty());
    EXPECT_FALSE(RunnerArguments::parse({"/g/main.lua", "stdout", "", "/g"}));
    EXPECT_FALSE(RunnerArguments::parse({}));
}

// Every joined path is followed by '|', so one path gives "/a|"; splitting drops every empty part,
// including the one after the last '|'.
TEST(RunnerArguments, PathFields) {
    EXPECT_EQ(joinPaths({"/a", "/b"}), "/a|/b|");
    EXPECT_EQ(joinPaths({}), "");
    EXPECT_EQ(splitPaths("/a|/b|"), (V{"/a", "/b"}));
    EXPECT_EQ(splitPaths("/a||/b"), (V{"/a", "/b"}));  // an empty part is passed over
    EXPECT_EQ(splitPaths(""), V{});
}

// Only plain decimal digits are accepted, leading zeros included; signs, spaces, exponents, hex,
// fractions and values outside the given range are refused.
TEST(RunnerArguments, WholeNumbersOfTheRunOptions) {
    struct Case {
        const char* text;
        std::optional<long> value;
    };
    const Case cases[] = {
        {"1", 1},          {"60", 60},          {"1000000000", 1000000000}, {"007", 7},
        {"", {}},          {"0", {}},           {"-1", {}},                 {"+5", {}},
        {"abc", {}},       {"1e99", {}},        {"1.5", {}},                {" 5", {}},
        {"5 ", {}},        {"0x10", {}},        {"1000000001", {}},         {"99999999999999999999", {}},
    };
    // With kMaxFrameLimit as the upper bound, 1000000000 is accepted and 1000000001 is not.
    for (const Case& c : cases) EXPECT_EQ(parseWholeNumber(c.text, 1, kMaxFrameLimit), c.value) << c.text;
    // The timeout's upper bound is a day: 86400 seconds pass and 86401 do not.
    EXPECT_EQ(parseWholeNumber("86400", 1, kMaxTimeoutSeconds), 86400);
    EXPECT_EQ(parseWholeNumber("86401", 1, kMaxTimeoutSeconds), std::nullopt);
}

}  // namespace
}  // namespace qmr
