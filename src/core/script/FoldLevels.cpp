// The fold pass over the dialect's function blocks.
#include "script/FoldLevels.h"

#include <algorithm>

namespace qmr {

LineKind lineKind(std::string_view lineStart) {
    if (lineStart.starts_with("函数")) return LineKind::Head;
    if (lineStart.starts_with("结束")) return LineKind::End;
    return LineKind::Plain;
}

void UpdateFoldLevels(const std::vector<LineKind>& kinds, std::vector<int>& levels) {
    if (levels.size() < kinds.size()) levels.resize(kinds.size(), kFoldBase);
    int D = 0;
    for (std::size_t L = 0; L < kinds.size(); ++L) {
        switch (kinds[L]) {
            case LineKind::Head:
                if (D == 0) {
                    levels[L] = kFoldBase | kFoldHeader;
                    D = 1;
                } else if (D < 0) {
                    if (L > 0) levels[L - 1] = kFoldBase;
                    levels[L] = kFoldBase | kFoldHeader;
                    D = 1;
                }
                break;
            case LineKind::Plain:
                levels[L] = kFoldBase + D;
                break;
            case LineKind::End:
                levels[L] = kFoldBase + D;
                --D;
                break;
        }
    }
}

void FoldTracker::linesChanged(int line, int count) {
    if (all_) return;
    line = std::max(0, std::min(line, static_cast<int>(depthAfter_.size())));
    if (count > 0) {
        depthAfter_.insert(depthAfter_.begin() + line, static_cast<std::size_t>(count), INT32_MIN);
    } else if (count < 0) {
        const int end = std::min(static_cast<int>(depthAfter_.size()), line - count);
        depthAfter_.erase(depthAfter_.begin() + line, depthAfter_.begin() + end);
    }
    // The lines after the change moved: their stored depths still hold for them.
    dirtyFirst_ = std::min(dirtyFirst_, line);
    dirtyLast_ = std::max(dirtyLast_, line + std::max(0, count));
}

void FoldTracker::markDirty(int first, int last) {
    dirtyFirst_ = std::min(dirtyFirst_, first);
    dirtyLast_ = std::max(dirtyLast_, last);
}

void FoldTracker::reset() {
    all_ = true;
    depthAfter_.clear();
}

}  // namespace qmr
