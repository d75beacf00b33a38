// The editing commands' text logic.
#include "script/EditText.h"

namespace qmr {

namespace {

void removeAll(std::string& text, std::string_view what) {
    std::string kept;
    kept.reserve(text.size());
    std::size_t from = 0;
    // Matches are removed left to right without overlap, and each search starts after the previous
    // match.
    for (std::size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size())
        kept.append(text, from, at - from);
    kept.append(text, from);
    text = std::move(kept);
}

}  // namespace

std::string uncommentText(std::string_view selected) {
    std::string text(selected);
    // "--[[" goes first, so "--[[x]]" becomes "x". Every "]]" is removed, paired or not.
    removeAll(text, "--[[");
    removeAll(text, "]]");
    return text;
}

long positionAfterIndent(long position, long before, long after) {
    // When the indent grows, positions at or after its old end shift: with before 4 and after 8,
    // position 6 moves to 10 and 2 stays. When it shrinks from 8 to 4, position 6, inside the old
    // indent, goes to 4, 10 goes to 6, and 3 stays.
    if (after > before) return position >= before ? position + (after - before) : position;
    if (after < before && position >= after) return position < before ? after : position + (after - before);
    return position;
}

int indentSourceLine(int caretLine, const std::function<long(int)>& lineLength) {
    int n = caretLine;
    while (n >= 0 && lineLength(n) == 0) --n;
    return n >= 1 ? n - 1 : -1;
}

bool countsAsFound(const std::optional<TextRange>& found) {
    // An empty range at 0 counts as not found.
    return found && (found->start > 0 || found->end > 0);
}

int replaceEvery(const ReplaceSteps& steps) {
    int replaced = 0;
    long from = 0;
    for (;;) {
        const std::optional<TextRange> found = steps.find(from);
        if (!countsAsFound(found)) return replaced;
        const long inserted = steps.replace(*found);
        ++replaced;
        // The search resumes after the inserted text, so a replacement is never matched again.
        from = found->start + inserted;
        if (found->end == found->start) {
            // An empty match at the very end has nothing after it to step over.
            const long after = steps.next(from);
            // When next does not move past from, stopping avoids matching the same empty spot
            // forever.
            if (after <= from) return replaced;
            from = after;
        }
    }
}

}  // namespace qmr
