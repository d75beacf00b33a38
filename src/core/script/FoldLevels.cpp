// The fold pass over the dialect's blocks.
#include "script/FoldLevels.h"

#include "script/DialectLexer.h"
#include "shared/DialectKeywords.h"

namespace qmr {

LineBlocks lineBlocks(std::string_view line, ScanState& state) {
    DialectScanner scanner(line, state);
    LineBlocks blocks;
    Token token{};
    while (scanner.next(token)) {
        if (token.kind != TokenKind::Name) continue;
        const std::string_view lua = luaKeywordOf(line.substr(token.begin, token.end - token.begin));
        if (lua.empty()) continue;
        // "while … do" and "for … do" open their block with "do", as every "do" opens one.
        if (lua == "function" || lua == "if" || lua == "do" || lua == "repeat") {
            ++blocks.net;
        } else if (lua == "end" || lua == "until") {
            --blocks.net;
            blocks.low = std::min(blocks.low, blocks.net);
        }
    }
    state = scanner.state();
    return blocks;
}

std::vector<LineBlocks> textBlocks(std::string_view text) {
    std::vector<LineBlocks> blocks;
    ScanState state = ScanState::textStart();
    for (std::size_t start = 0;;) {
        const std::size_t end = lineEndAt(text, start);
        blocks.push_back(lineBlocks(text.substr(start, end - start), state));
        if (end >= text.size()) {
            // A text that ends with a line break has an empty last line.
            if (end > start && (text[end - 1] == '\n' || text[end - 1] == '\r')) blocks.push_back(lineBlocks({}, state));
            break;
        }
        start = end;
    }
    return blocks;
}

void UpdateFoldLevels(const std::vector<LineBlocks>& blocks, std::vector<int>& levels) {
    if (levels.size() < blocks.size()) levels.resize(blocks.size(), kFoldBase);
    int depth = 0;
    for (std::size_t L = 0; L < blocks.size(); ++L) levels[L] = foldLevelStep(depth, blocks[L]);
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
