// Folding of the dialect's function blocks: "函数" at column 0 opens, "结束" at column 0 closes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qmr {

inline constexpr int kFoldBase = 0x400;
inline constexpr int kFoldHeader = 0x2000;

enum class LineKind : std::uint8_t { Plain, Head, End };

/// The kind of a line from its first bytes: a head starts with "函数", an end
/// with "结束", at column 0 (an indented one is plain).
LineKind lineKind(std::string_view lineStart);

/// The fold pass over every line: a head at depth 0 gets 0x2400 and opens depth 1;
/// a head at depth > 0 keeps its level; a head at depth < 0 sets the line before it
/// to 0x400, gets 0x2400 and opens depth 1; a plain line gets 0x400 + depth; an end
/// gets 0x400 + depth and closes one depth. `levels` are updated in place.
void UpdateFoldLevels(const std::vector<LineKind>& kinds, std::vector<int>& levels);

/// The same pass done only where a change needs it. Keeps the depth after every
/// line of the last pass; after an edit it runs from the first changed line and
/// stops once the depth and the levels agree with the last pass again. The
/// results are those of `UpdateFoldLevels` over the whole text.
class FoldTracker {
public:
    /// Lines were inserted (`count` > 0) or removed (`count` < 0) at `line`.
    void linesChanged(int line, int count);
    /// The text of lines `first`..`last` changed (their kinds may have).
    void markDirty(int first, int last);
    /// Brings the levels up to date for `kinds`, reading them with `level(line)` and
    /// writing the ones that change with `setLevel(line, value)`. Returns the number
    /// of lines visited.
    template <typename Get, typename Set>
    int update(const std::vector<LineKind>& kinds, Get level, Set setLevel);
    /// `update` over a vector of levels; `changedLevel(line)` is told of each change.
    template <typename OnChange>
    int update(const std::vector<LineKind>& kinds, std::vector<int>& levels, OnChange changedLevel) {
        if (levels.size() < kinds.size()) levels.resize(kinds.size(), kFoldBase);
        return update(
            kinds, [&](int line) { return levels[static_cast<std::size_t>(line)]; },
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
int FoldTracker::update(const std::vector<LineKind>& kinds, Get level, Set setLevel) {
    const int n = static_cast<int>(kinds.size());
    if (all_) {
        depthAfter_.assign(static_cast<std::size_t>(n), 0);
        dirtyFirst_ = 0;
        dirtyLast_ = n - 1;
        all_ = false;
        // Every line's depth is unknown: no early stop before the end.
        for (auto& d : depthAfter_) d = INT32_MIN;
    }
    depthAfter_.resize(static_cast<std::size_t>(n), INT32_MIN);
    if (dirtyLast_ < dirtyFirst_ || n == 0) return 0;
    int first = std::max(0, dirtyFirst_ - 1);
    int D = first > 0 ? depthAfter_[static_cast<std::size_t>(first - 1)] : 0;
    if (D == INT32_MIN) {
        first = 0;
        D = 0;
    }
    auto set = [&](int line, int value) {
        if (level(line) == value) return false;
        setLevel(line, value);
        return true;
    };
    int visited = 0;
    for (int L = first; L < n; ++L) {
        ++visited;
        bool changed = false;
        switch (kinds[static_cast<std::size_t>(L)]) {
            case LineKind::Head:
                if (D == 0) {
                    changed = set(L, kFoldBase | kFoldHeader);
                    D = 1;
                } else if (D < 0) {
                    if (L > 0) changed |= set(L - 1, kFoldBase);
                    changed |= set(L, kFoldBase | kFoldHeader);
                    D = 1;
                }
                break;
            case LineKind::Plain:
                changed = set(L, kFoldBase + D);
                break;
            case LineKind::End:
                changed = set(L, kFoldBase + D);
                --D;
                break;
        }
        int& after = depthAfter_[static_cast<std::size_t>(L)];
        const bool sameDepth = after == D;
        after = D;
        // Past the change, the same depth and no new level: the rest is as it was.
        if (L >= dirtyLast_ && sameDepth && !changed) break;
    }
    dirtyFirst_ = n;
    dirtyLast_ = -1;
    return visited;
}

}  // namespace qmr
