// The fold pass, whole and incremental.
#include "script/FoldLevels.h"

#include <gtest/gtest.h>

#include <random>

namespace qmr {
namespace {

std::vector<LineKind> kindsOf(const std::vector<std::string>& lines) {
    std::vector<LineKind> kinds;
    for (const auto& l : lines) kinds.push_back(lineKind(l));
    return kinds;
}

constexpr int H = kFoldBase | kFoldHeader;

TEST(FoldLevels, LineKinds) {
    EXPECT_EQ(lineKind("函数 主程序()"), LineKind::Head);
    EXPECT_EQ(lineKind("函数"), LineKind::Head);
    EXPECT_EQ(lineKind("结束"), LineKind::End);
    EXPECT_EQ(lineKind(" 函数 f()"), LineKind::Plain);
    EXPECT_EQ(lineKind("\t结束"), LineKind::Plain);
    EXPECT_EQ(lineKind("局部 函数 f()"), LineKind::Plain);
    EXPECT_EQ(lineKind(""), LineKind::Plain);
    EXPECT_EQ(lineKind("函"), LineKind::Plain);
}

TEST(FoldLevels, WholePassCases) {
    struct Case { const char* what; std::vector<std::string> lines; std::vector<int> before, after; };
    const int B = kFoldBase;
    const Case cases[] = {
        {"a function", {"函数 f()", "  x", "结束", "y"}, {}, {H, B + 1, B + 1, B}},
        {"indented head is plain", {" 函数 f()", "结束", "x"}, {}, {B, B, B - 1}},
        {"two heads without an end", {"函数 a()", "x", "函数 b()", "结束"}, {B, B, B + 7, B},
         {H, B + 1, B + 7, B + 1}},
        // The head sets the line before it back to the base level.
        {"an end before any head", {"结束", "x", "函数 f()", "结束"}, {}, {B, B, H, B + 1}},
        {"an end before any head, then plain", {"结束", "x", "y"}, {}, {B, B - 1, B - 1}},
        {"end before a head right after", {"结束", "函数 f()", "结束"}, {B + 3, B, B}, {B, H, B + 1}},
    };
    for (const auto& c : cases) {
        std::vector<int> levels = c.before;
        UpdateFoldLevels(kindsOf(c.lines), levels);
        EXPECT_EQ(levels, c.after) << c.what;
    }
}

TEST(FoldLevels, IncrementalPassEqualsTheWholePassAfterRandomEdits) {
    std::mt19937 random(11);
    const LineKind choices[] = {LineKind::Plain, LineKind::Plain, LineKind::Plain, LineKind::Head, LineKind::End};
    std::vector<LineKind> kinds(400);
    for (auto& k : kinds) k = choices[random() % 5];
    std::vector<int> whole(kinds.size(), kFoldBase), incremental = whole;
    FoldTracker tracker;
    tracker.update(kinds, incremental, [](int) {});
    UpdateFoldLevels(kinds, whole);
    ASSERT_EQ(incremental, whole);
    int visitedOnSmallEdits = 0, smallEdits = 0;
    for (int step = 0; step < 3000; ++step) {
        const int n = static_cast<int>(kinds.size());
        const int line = static_cast<int>(random() % std::max(1, n));
        switch (random() % 4) {
            case 0: {  // retype a line
                kinds[static_cast<std::size_t>(line)] = choices[random() % 5];
                tracker.markDirty(line, line);
                break;
            }
            case 1: {  // insert lines (the editor moves the levels with them)
                const int count = 1 + static_cast<int>(random() % 3);
                for (int i = 0; i < count; ++i) {
                    kinds.insert(kinds.begin() + line, choices[random() % 5]);
                    whole.insert(whole.begin() + line, kFoldBase);
                    incremental.insert(incremental.begin() + line, kFoldBase);
                }
                tracker.linesChanged(line, count);
                break;
            }
            case 2: {  // delete lines
                const int count = std::min(1 + static_cast<int>(random() % 3), n - line);
                if (count <= 0 || n - count < 1) continue;
                kinds.erase(kinds.begin() + line, kinds.begin() + line + count);
                whole.erase(whole.begin() + line, whole.begin() + line + count);
                incremental.erase(incremental.begin() + line, incremental.begin() + line + count);
                tracker.linesChanged(line, -count);
                tracker.markDirty(std::max(0, line - 1), line);
                break;
            }
            default: {  // only a caret move: nothing changed
                const int visited = tracker.update(kinds, incremental, [](int) {});
                EXPECT_EQ(visited, 0);
                continue;
            }
        }
        UpdateFoldLevels(kinds, whole);
        const int visited = tracker.update(kinds, incremental, [](int) {});
        ASSERT_EQ(incremental, whole) << "step " << step;
        visitedOnSmallEdits += visited;
        ++smallEdits;
    }
    // The point of it: an edit visits a few lines, not the whole text.
    EXPECT_LT(visitedOnSmallEdits / smallEdits, static_cast<int>(kinds.size()) / 4);
}

}  // namespace
}  // namespace qmr
