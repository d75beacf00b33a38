// Folding of the dialect's blocks: the block words among a line's code tokens open and close folds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/DialectScanner.h"

namespace qmr {

inline constexpr int kFoldBase = 0x400;
inline constexpr int kFoldHeader = 0x2000;

/// What a line does to the block depth: `net` is the blocks it opens less those it
/// closes, `low` the lowest the depth goes within it (0 or less), both counted from
/// the depth it starts at.
struct LineBlocks {
    int net = 0;
    int low = 0;
    bool operator==(const LineBlocks&) const = default;
};

/// The blocks of one line (with its line end) that starts in `state`, which becomes
/// the state at its end. Among the code tokens "函数", "如果", "执行" and "重复" (and
/// Lua's function, if, do, repeat) open a block, "结束" and "直到" (end, until) close
/// one; loops "循环首 … 执行" and "判断首 … 执行" open with their "执行". Words in
/// comments and strings count for nothing.
LineBlocks lineBlocks(std::string_view line, ScanState& state);

/// The blocks of every line of `text`, lines ending as the editor ends them (LF, CR LF, a CR alone).
std::vector<LineBlocks> textBlocks(std::string_view text);

/// One line of the fold pass: the level of a line with `blocks` that starts at block
/// `depth` (never below 0), and `depth` becomes the depth after it. A line is a fold
/// header when it leaves more blocks open than at its lowest point; its level is then
/// that lowest depth. Any other line's level is its starting depth, so a block's
/// closing line stays in its fold. Closing more blocks than are open goes no lower than 0.
inline int foldLevelStep(int& depth, const LineBlocks& blocks) {
    const int low = std::max(0, depth + blocks.low);
    const int after = std::max(depth + blocks.net, blocks.net - blocks.low);
    const int level = after > low ? (kFoldBase + low) | kFoldHeader : kFoldBase + depth;
    depth = after;
    return level;
}

/// The fold pass over every line from depth 0; `levels` are updated in place.
void UpdateFoldLevels(const std::vector<LineBlocks>& blocks, std::vector<int>& levels);

/// The same pass done only where a change needs it. Keeps the depth after every
/// line of the last pass; after an edit it runs from the first changed line and
/// stops once the depth and the levels agree with the last pass again. The
/// results are those of `UpdateFoldLevels` over the whole text.
class FoldTracker {
public:
    /// Lines were inserted (`count` > 0) or removed (`count` < 0) at `line`.
    void linesChanged(int line, int count);
    /// The blocks of lines `first`..`last` changed.
    void markDirty(int first, int last);
    /// Brings the levels up to date for `blocks`, reading them with `level(line)` and
    /// writing the ones that change with `setLevel(line, value)`. Returns the number
    /// of lines visited.
    template <typename Get, typename Set>
    int update(const std::vector<LineBlocks>& blocks, Get level, Set setLevel);
    /// `update` over a vector of levels; `changedLevel(line)` is told of each change.
    template <typename OnChange>
    int update(const std::vector<LineBlocks>& blocks, std::vector<int>& levels, OnChange changedLevel) {
        if (levels.size() < blocks.size()) levels.resize(blocks.size(), kFoldBase);
        return update(
            blocks, [&](int line) { return levels[static_cast<std::size_t>(line)]; },
            [&](int line, int value) {
                levels[static_cast<std::size_t>(line)] = value;
                changedLevel(line);
            });
    }
    /// Forgets everything: the next update runs over all lines.
    void reset();

private:
    std::vector<int> depthAfter_;
    int dirtyFirst_ = 0;
    int dirtyLast_ = -1;
    bool all_ = true;
};

template <typename Get, typename Set>
int FoldTracker::update(const std::vector<LineBlocks>& blocks, Get level, Set setLevel) {
    const int n = static_cast<int>(blocks.size());
    if (all_) {
        dirtyFirst_ = 0;
        dirtyLast_ = n - 1;
        all_ = false;
        // Every line's depth is unknown: no early stop before the end.
        depthAfter_.assign(static_cast<std::size_t>(n), INT32_MIN);
    }
    depthAfter_.resize(static_cast<std::size_t>(n), INT32_MIN);
    if (dirtyLast_ < dirtyFirst_ || n == 0) return 0;
    int first = std::max(0, dirtyFirst_);
    int depth = first > 0 ? depthAfter_[static_cast<std::size_t>(first - 1)] : 0;
    if (depth == INT32_MIN) {
        first = 0;
        depth = 0;
    }
    int visited = 0;
    for (int L = first; L < n; ++L) {
        ++visited;
        const int value = foldLevelStep(depth, blocks[static_cast<std::size_t>(L)]);
        const bool changed = level(L) != value;
        if (changed) setLevel(L, value);
        int& after = depthAfter_[static_cast<std::size_t>(L)];
        const bool sameDepth = after == depth;
        after = depth;
        // Past the change, the same depth and no new level: the rest is as it was.
        if (L >= dirtyLast_ && sameDepth && !changed) break;
    }
    dirtyFirst_ = n;
    dirtyLast_ = -1;
    return visited;
}

}  // namespace qmr
