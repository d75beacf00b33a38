// Wrapping text into lines: Chinese, words, long words, line breaks, tabs and punctuation.
#include "shared/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmr {
namespace {

/// A monospaced measure: a character 1 wide, a Chinese one (three bytes) 2, a tab to the next multiple of 4.
int measureCells(std::string_view line) {
    // Tab stops are counted from this line's start, as the wrapping cases expect.
    int width = 0;
    for (std::size_t i = 0; i < line.size();) {
        // Invalid bytes (the tests use no other kinds) are one cell each.
        const auto lead = static_cast<unsigned char>(line[i]);
        // A lead byte E0–EF starts a three-byte sequence and C2–DF a two-byte one; every other
        // byte, continuation and four-byte leads included, steps one byte.
        const std::size_t length = lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
        // A tab always moves on, even from a stop: width 4 goes to 8, width 5 to 8.
        if (line[i] == '\t') width = (width / 4 + 1) * 4;
        else width += length == 3 ? 2 : 1;
        i += length;
    }
    return width;
}

// Returns the text of each line, after checking that each line's reported width equals this
// measure of its byte range; `begin` and `end` are byte offsets into `text`.
std::vector<std::string> wrapped(std::string_view text, int width) {
    std::vector<std::string> out;
    for (const TextLine& line : wrapText(text, width, measureCells)) {
        EXPECT_EQ(line.width, measureCells(text.substr(line.begin, line.end - line.begin))) << text;
        out.emplace_back(text.substr(line.begin, line.end - line.begin));
    }
    return out;
}

using Lines = std::vector<std::string>;

// Widths here are cells of measureCells: at width 5 two Chinese characters (4 cells) fill a line
// and the fifth cell stays empty; in "a\tb\tc" at width 5 the second tab would reach cell 8, so
// the line breaks there and the tab is left out.
TEST(TextLayout, WrapsByTheRulesOfEachScript) {
    struct Case {
        const char* what;
        const char* text;
        int width;
        Lines lines;
    };
    const Case cases[] = {
        {"empty", "", 10, {}},
        {"fits", "hello", 10, {"hello"}},
        {"Chinese breaks between characters", "一二三四五六七", 6, {"一二三", "四五六", "七"}},
        {"an odd width leaves the half cell", "一二三四", 5, {"一二", "三四"}},
        {"words break at spaces", "the quick brown fox", 10, {"the quick", "brown fox"}},
        {"spaces at a break are left out", "ab    cd", 3, {"ab", "cd"}},
        {"a long word breaks inside", "abcdefghij xy", 4, {"abcd", "efgh", "ij", "xy"}},
        {"a long word after others starts its own line", "ab abcdefgh", 4, {"ab", "abcd", "efgh"}},
        {"line breaks are kept", "ab\ncd\n\nef", 10, {"ab", "cd", "", "ef"}},
        {"a final line break ends with an empty line", "ab\n", 10, {"ab", ""}},
        {"carriage returns before line breaks go", "ab\r\ncd", 10, {"ab", "cd"}},
        {"Latin words among Chinese", "我爱Lua语言", 6, {"我爱", "Lua语", "言"}},
        {"closing punctuation stays with its character", "一二，三四", 4, {"一", "二，", "三四"}},
        {"opening punctuation stays with the next one", "一二三「四」", 8, {"一二三", "「四」"}},
        {"a closing mark after a word", "abc。def", 6, {"abc。", "def"}},
        {"tabs count from the line's start", "a\tb\tc", 5, {"a\tb", "c"}},
        {"leading tab kept as indentation", "\tabc def", 8, {"\tabc", "def"}},
        {"only spaces", "   ", 10, {"   "}},
        {"zero width gives a character a line", "一a", 0, {"一", "a"}},
        {"a character wider than the line still goes", "一", 1, {"一"}},
        {"trailing spaces go", "ab   ", 10, {"ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wrapped(c.text, c.width), c.lines);
    }
}

TEST(TextLayout, InvalidBytesCountAsCharacters) {
    // The literal is split so that the hex escape ends at "fe" instead of taking the "cd" after
    // it.
    const std::string text = "ab\xff\xfe" "cd";
    const Lines lines = wrapped(text, 2);
    // Each of the two invalid bytes is one cell, so at width 2 they fill a line of their own, kept
    // as they were.
    EXPECT_EQ(lines, (Lines{"ab", "\xff\xfe", "cd"}));
}

TEST(TextLayout, KindsOfCharacters) {
    // These take code points as char32_t, not UTF-8 bytes.
    EXPECT_TRUE(breaksAnywhere(U'中'));
    EXPECT_TRUE(breaksAnywhere(U'あ'));
    EXPECT_FALSE(breaksAnywhere(U'a'));
    EXPECT_TRUE(closesText(U'。'));
    EXPECT_TRUE(closesText(U'！'));
    EXPECT_FALSE(closesText(U'中'));
    EXPECT_TRUE(opensText(U'《'));
    EXPECT_FALSE(opensText(U'》'));
}

}  // namespace
}  // namespace qmr
