// The editing commands' text logic and the walk that replaces every match.
#include "script/EditText.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace qmr {
namespace {

TEST(EditText, UncommentRemovesEveryMarkWhereverItStands) {
    const std::pair<const char*, const char*> cases[] = {
        {"--[[a]] b --[[c]]", "a b c"},
        {"--[[a = 1]]", "a = 1"},
        {"x]]y--[[z", "xyz"},
        {"--[[]]", ""},
        {"-- [[a]", "-- [[a]"},  // not the mark: left alone
        {"--[[[[x]]]]", "[[x"},   // "--[[" goes first, then each "]]"
        {"", ""},
    };
    for (const auto& [selected, result] : cases) EXPECT_EQ(uncommentText(selected), result) << selected;
}

TEST(EditText, PositionsFollowTheLinesText) {
    struct Case {
        long position, before, after, result;
    };
    // A line at 10 whose text started at 12 (before) and starts at `after` now.
    const Case cases[] = {
        {15, 12, 16, 19},  // in the text: moves with it
        {12, 12, 16, 16},  // at the text's start: stays on the same character
        {11, 12, 16, 11},  // inside the old indentation: stays
        {10, 12, 16, 10},  // line start
        {15, 12, 10, 13},  // less indentation: the text moves back
        {12, 12, 10, 10},
        {11, 12, 10, 10},  // inside indentation that went away: its new end
        {10, 12, 10, 10},
        {9, 12, 10, 9},    // before the line
        {15, 12, 12, 15},  // no change
    };
    for (const Case& c : cases)
        EXPECT_EQ(positionAfterIndent(c.position, c.before, c.after), c.result)
            << c.position << " " << c.before << " " << c.after;
}

TEST(EditText, NewLineTakesIndentationFromAboveTheFirstLineWithText) {
    // Enter in the middle of a text: the new line still holds the split line's line end.
    const std::vector<long> middle = {10, 6, 2, 5};
    auto lengthIn = [](const std::vector<long>& lines) {
        return [&lines](int line) { return lines[static_cast<std::size_t>(line)]; };
    };
    EXPECT_EQ(indentSourceLine(2, lengthIn(middle)), 1);
    // At the very end the new line is empty: the line above the split line serves.
    const std::vector<long> end = {10, 6, 0};
    EXPECT_EQ(indentSourceLine(2, lengthIn(end)), 0);
    // Nothing above.
    EXPECT_EQ(indentSourceLine(0, lengthIn(middle)), -1);
    const std::vector<long> second = {6, 0};
    EXPECT_EQ(indentSourceLine(1, lengthIn(second)), -1);
    const std::vector<long> empty = {0};
    EXPECT_EQ(indentSourceLine(0, lengthIn(empty)), -1);
}

TEST(EditText, AnEmptyRangeAtTheStartIsNotFound) {
    EXPECT_FALSE(countsAsFound(std::nullopt));
    EXPECT_FALSE(countsAsFound(TextRange{0, 0}));
    EXPECT_TRUE(countsAsFound(TextRange{0, 1}));
    EXPECT_TRUE(countsAsFound(TextRange{3, 3}));
}

/// A text replaced in place: plain search, or an ECMAScript pattern.
struct Text {
    std::string text;
    std::string replacement;
    bool pattern = false;
    int searches = 0;

    ReplaceSteps steps(const std::string& what) {
        return {
            [this, what](long from) -> std::optional<TextRange> {
                ++searches;
                if (from > static_cast<long>(text.size())) return std::nullopt;
                if (pattern) {
                    std::smatch m;
                    const auto begin = text.cbegin() + from;
                    if (!std::regex_search(begin, text.cend(), m, std::regex(what))) return std::nullopt;
                    const long start = from + static_cast<long>(m.position(0));
                    return TextRange{start, start + static_cast<long>(m.length(0))};
                }
                const std::size_t at = text.find(what, static_cast<std::size_t>(from));
                if (at == std::string::npos) return std::nullopt;
                return TextRange{static_cast<long>(at), static_cast<long>(at + what.size())};
            },
            [this](TextRange r) {
                text.replace(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.end - r.start), replacement);
                return static_cast<long>(replacement.size());
            },
            [this](long position) { return std::min<long>(position + 1, static_cast<long>(text.size())); },
        };
    }
};

TEST(EditText, ReplaceEveryMatch) {
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        bool pattern;
        const char* result;
        int count;
    };
    const Case cases[] = {
        {"abab", "ab", "x", false, "xx", 2},
        {"aa", "a", "aaa", false, "aaaaaa", 2},  // one pass: what was inserted is not searched
        {"a b a", "a", "", false, " b ", 2},
        {"abc", "z", "y", false, "abc", 0},
        {"abc", "", "y", false, "abc", 0},  // the empty text at the start counts as nothing
        {"bxb", "b*", "-", true, "--x--", 4},  // after an empty match the walk steps one character on
        {"ab", "b*", "-", true, "ab", 0},  // an empty match at the start ends the walk
        {"abb", "b+$", "", true, "a", 1},
    };
    for (const Case& c : cases) {
        Text t{c.text, c.replacement, c.pattern};
        EXPECT_EQ(replaceEvery(t.steps(c.find)), c.count) << c.text << " " << c.find;
        EXPECT_EQ(t.text, c.result) << c.text << " " << c.find;
    }
}

TEST(EditText, ReplaceEveryStopsAtAnEmptyMatchAtTheEnd) {
    // "$" matches the empty end again and again: the walk ends there once.
    Text t{"ab", "!", true};
    EXPECT_EQ(replaceEvery(t.steps("$")), 1);
    EXPECT_EQ(t.text, "ab!");
    EXPECT_LE(t.searches, 3);
}

}  // namespace
}  // namespace qmr
