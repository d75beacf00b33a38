// The fold pass, whole and incremental.
#include "script/FoldLevels.h"

#include <gtest/gtest.h>

#include <random>

namespace qmr {
namespace {

// Tests the fold pass in three parts. lineBlocks scans one line into a pair of block counts, and a
// ScanState carries long comments and strings from one line to the next. UpdateFoldLevels turns
// the blocks of every line into levels: a line that opens a block is marked with kFoldHeader, and
// the lines after it sit one level deeper. FoldTracker does the same work incrementally: edits
// reach it through markDirty and linesChanged, and its update must leave exactly the levels the
// whole pass gives. levelsOf runs the whole pass over textBlocks of a text, starting from an empty
// level vector.
std::vector<int> levelsOf(std::string_view text) {
    std::vector<int> levels;
    UpdateFoldLevels(textBlocks(text), levels);
    return levels;
}

// Levels in the cases are written as B plus the depth, with H or'd in on each line that opens a
// fold.
constexpr int B = kFoldBase;
constexpr int H = kFoldHeader;

TEST(FoldLevels, BlocksOfALine) {
    struct Case {
        const char* line;
        LineBlocks blocks;
    };
    // Judging by the cases, the first count is the line's net change in open blocks and the second
    // is the lowest point the count reaches inside the line: "结束) (函数 ()" closes one block, then
    // opens one, giving {0, -1}.
    const Case cases[] = {
        {"函数 主程序()", {1, 0}},
        {"  如果 x 则 返回 1 结束", {0, 0}},
        {"结束", {-1, -1}},
        {"循环首 i = 1, 10 执行 -- 结束", {1, 0}},
        {"判断首 x 执行", {1, 0}},
        {"重复", {1, 0}},
        {"直到 x > 3", {-1, -1}},
        {"结束) (函数 ()", {0, -1}},
        {"function f() if x then", {2, 0}},
        {"end end", {-2, -2}},
        {"s = \"结束\" .. '如果' .. [[函数]]", {0, 0}},
        {"如果a = 结束了 -- 名字里的关键字不算", {0, 0}},
        {"", {0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so nothing from the line before is carried over.
        ScanState state;
        EXPECT_EQ(lineBlocks(c.line, state), c.blocks) << c.line;
    }
    // A long comment or long string that goes on hides the words of the next lines.
    ScanState state;
    // The unclosed --[==[ starts a long comment, so 函数 after it is not counted and the state stays
    // inside the comment.
    EXPECT_EQ(lineBlocks("x = 1 --[==[ 函数\r\n", state), (LineBlocks{0, 0}));
    EXPECT_TRUE(state.isLongComment());
    // 结束 still lies in the comment until ]==] ends it; only the 如果 ... 则 after that opens a block.
    EXPECT_EQ(lineBlocks("结束 ]==] 如果 y 则\r\n", state), (LineBlocks{1, 0}));
    EXPECT_TRUE(state.isCode());
}

TEST(FoldLevels, EveryBlockFoldsWhole) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<int> levels;
    };
    // A block's inner level runs through its closing line, and only the line after it drops back:
    // {B | H, B + 1, B + 1, B}.
    const Case cases[] = {
        {"a function", "函数 f()\n  x\n结束\ny", {B | H, B + 1, B + 1, B}},
        {"an 如果 inside ends the 如果, not the function",
         "函数 更新游戏()\r\n  如果 x 则\r\n    y()\r\n  结束\r\n  返回 假\r\n结束\r\n",
         {B | H, (B + 1) | H, B + 2, B + 2, B + 1, B + 1, B}},
        {"indented and local functions fold too", "局部 函数 f()\n  函数 g()\n  结束\n结束",
         {B | H, (B + 1) | H, B + 2, B + 1}},
        {"loops", "循环首 i = 1, 3 执行\n  判断首 x 执行\n  结束\n结束\n重复\n  x()\n直到 y",
         {B | H, (B + 1) | H, B + 2, B + 1, B | H, B + 1, B + 1}},
        {"a block on one line is no fold", "函数 f()\n  如果 x 则 返回 结束\n结束", {B | H, B + 1, B + 1}},
        {"words in comments and strings", "函数 f() -- 如果\n  s = \"执行\"\n  --[[\n结束\n  ]]\n结束\nx",
         {B | H, B + 1, B + 1, B + 1, B + 1, B + 1, B}},
        {"a long string", "s = [[\n函数 f()\n]]\n如果 x 则\n结束", {B, B, B, B | H, B + 1}},
        {"a line that closes one block and opens the next", "f(函数 ()\n  x\n结束, 函数 ()\n  y\n结束)",
         {B | H, B + 1, B | H, B + 1, B + 1}},
        {"more ends than blocks stop at the base", "结束\n结束\n函数 f()\n结束\nx", {B, B, B | H, B + 1, B}},
        {"a block left open", "函数 f()\nx", {B | H, B + 1}},
        {"a first line starting with #", "#!/usr/bin/墨羽 函数\n如果 x 则\n结束", {B, B | H, B + 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(levelsOf(c.text), c.levels) << c.what;
}

TEST(FoldLevels, IncrementalPassEqualsTheWholePassAfterRandomEdits) {
    // The fixed seed makes the same edit sequence on every run.
    std::mt19937 random(11);
    // The repeated {0, 0} makes plain lines the most likely kind.
    const LineBlocks choices[] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {2, 0}, {-2, -2}};
    constexpr std::size_t kChoices = std::size(choices);
    std::vector<LineBlocks> kinds(400);
    for (auto& k : kinds) k = choices[random() % kChoices];
    // Both vectors start at kFoldBase, as newly inserted lines do further down.
    std::vector<int> whole(kinds.size(), kFoldBase), incremental = whole;
    FoldTracker tracker;
    // Nothing has been marked dirty yet, but this first update must still produce the whole pass's
    // levels.
    tracker.update(kinds, incremental, [](int) {});
    UpdateFoldLevels(kinds, whole);
    ASSERT_EQ(incremental, whole);
    int visitedOnSmallEdits = 0, smallEdits = 0;
    for (int step = 0; step < 3000; ++step) {
        const int n = static_cast<int>(kinds.size());
        const int line = static_cast<int>(random() % std::max(1, n));
        switch (random() % 4) {
            case 0: {  // retype a line
                kinds[static_cast<std::size_t>(line)] = choices[random() % kChoices];
                tracker.markDirty(line, line);
                break;
            }
            case 1: {  // insert lines (the editor moves the levels with them)
                const int count = 1 + static_cast<int>(random() % 3);
                for (int i = 0; i < count; ++i) {
                    kinds.insert(kinds.begin() + line, choices[random() % kChoices]);
                    whole.insert(whole.begin() + line, kFoldBase);
                    incremental.insert(incremental.begin() + line, kFoldBase);
                }
                // Insertion is reported with a positive count and no markDirty call, so
                // linesChanged alone must lead update to the new lines.
                tracker.linesChanged(line, count);
                break;
            }
            case 2: {  // delete lines
                const int count = std::min(1 + static_cast<int>(random() % 3), n - line);
                // Skips a delete that would remove nothing or leave no line at all.
                if (count <= 0 || n - count < 1) continue;
                kinds.erase(kinds.begin() + line, kinds.begin() + line + count);
                whole.erase(whole.begin() + line, whole.begin() + line + count);
                incremental.erase(incremental.begin() + line, incremental.begin() + line + count);
                tracker.linesChanged(line, -count);
                // The line before the cut and the line now at it are marked, since both gained new
                // neighbours.
                tracker.markDirty(std::max(0, line - 1), line);
                break;
            }
            default: {  // only a caret move: nothing changed
                // With no edit reported, update must visit no line at all.
                const int visited = tracker.update(kinds, incremental, [](int) {});
                EXPECT_EQ(visited, 0);
                continue;
            }
        }
        // The whole pass is rerun from scratch as the reference.
        UpdateFoldLevels(kinds, whole);
        const int visited = tracker.update(kinds, incremental, [](int) {});
        ASSERT_EQ(incremental, whole) << "step " << step;
        // Visited lines are summed over real edits only; caret moves skip this part through
        // continue.
        visitedOnSmallEdits += visited;
        ++smallEdits;
    }
    // The point of it: an edit visits a few lines, not the whole text.
    EXPECT_LT(visitedOnSmallEdits / smallEdits, static_cast<int>(kinds.size()) / 4);
}

}  // namespace
}  // namespace qmr
