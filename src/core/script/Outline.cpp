// Function outline of a script.
#include "script/Outline.h"

#include <algorithm>

namespace qmr {

namespace {

constexpr std::string_view kFullWidthSpace = "　";

std::string_view trimOutlineSpaces(std::string_view text) {
    for (;;) {
        if (text.starts_with(' ')) text.remove_prefix(1);
        else if (text.starts_with(kFullWidthSpace)) text.remove_prefix(kFullWidthSpace.size());
        else break;
    }
    for (;;) {
        if (text.ends_with(' ')) text.remove_suffix(1);
        else if (text.ends_with(kFullWidthSpace)) text.remove_suffix(kFullWidthSpace.size());
        else break;
    }
    return text;
}

}  // namespace

std::string outlineName(const RegexMatch& match) {
    const std::string empty;
    const std::string& first = match.subMatches.size() > 0 ? match.subMatches[0] : empty;
    const std::string& second = match.subMatches.size() > 1 ? match.subMatches[1] : empty;
    return std::string(trimOutlineSpaces(second.empty() ? first : second));
}

std::vector<OutlineEntry> BuildOutline(std::string_view text, const RegExp& pattern, Utf8 utf8) {
    std::vector<OutlineEntry> entries;
    const MatchSet matches = pattern.execute(text, SIZE_MAX, utf8);
    for (const RegexMatch& match : matches.matches())
        entries.push_back({outlineName(match), match.index, match.index + match.value.size()});
    return entries;
}

void OutlineTracker::reset(const OutlineText& text, const RegExp& pattern) {
    entries_ = BuildOutline(text.tail(0), pattern, text.validUtf8 ? Utf8::Valid : Utf8::Unchecked);
    length_ = newLength_ = prefix_ = suffix_ = text.length;
    dirty_ = false;
}

void OutlineTracker::edited(std::size_t position, std::size_t removed, std::size_t inserted) {
    const std::size_t before = newLength_;
    position = std::min(position, before);
    removed = std::min(removed, before - position);
    prefix_ = std::min(prefix_, position);
    suffix_ = std::min(suffix_, before - position - removed);
    newLength_ = before - removed + inserted;
    dirty_ = true;
}

OutlineChange OutlineTracker::update(const OutlineText& text, const RegExp& pattern) {
    if (!dirty_) return {};
    OutlineChange change;
    if (!text.validUtf8 || text.length != newLength_) {
        // Without valid UTF-8 every run would check the whole text again; without a
        // trustworthy record of the edits nothing can be kept. Start over.
        change.removed = entries_.size();
        reset(text, pattern);
        change.added = entries_.size();
        return change;
    }
    const std::size_t oldLength = length_;
    const std::size_t newLength = newLength_;
    const std::size_t suffix = std::min({suffix_, oldLength - std::min(prefix_, oldLength), newLength - prefix_});
    // A match reads its first line to the end (the name before "=" is greedy), so a
    // function is kept only when it ended before the line of the first change.
    const std::size_t lineStart = text.lineStart(prefix_);
    const auto keepEnd = std::partition_point(entries_.begin(), entries_.end(),
                                              [&](const OutlineEntry& e) { return e.end <= lineStart; });
    const std::size_t keep = static_cast<std::size_t>(keepEnd - entries_.begin());
    // Functions that start in the untouched end read nothing that changed: found
    // again where they were (moved with the edits), everything after them is as it was.
    const std::size_t untouchedOld = oldLength - suffix;
    std::size_t after = keep;
    while (after < entries_.size() && entries_[after].start < untouchedOld) ++after;
    auto moved = [&](std::size_t offset) { return offset - oldLength + newLength; };

    std::vector<OutlineEntry> found;
    std::size_t from = keep > 0 ? entries_[keep - 1].end : 0;
    std::size_t resume = entries_.size();  // old entries from here on stay
    while (from <= newLength) {
        const MatchSet next = pattern.execute(text.tail(from), 1, Utf8::Valid);
        if (next.count() == 0) break;
        const RegexMatch& match = next.matches().front();
        OutlineEntry entry{outlineName(match), from + match.index, from + match.index + match.value.size()};
        while (after < entries_.size() && moved(entries_[after].start) < entry.start) ++after;
        if (after < entries_.size() && moved(entries_[after].start) == entry.start &&
            moved(entries_[after].end) == entry.end) {
            resume = after;
            break;
        }
        // The pattern cannot match nothing; never loop on an empty match all the same.
        const bool empty = entry.end == entry.start;
        from = entry.end;
        found.push_back(std::move(entry));
        if (empty) break;
    }
    change.first = keep;
    change.removed = resume - keep;
    change.added = found.size();
    for (std::size_t i = resume; i < entries_.size(); ++i) {
        entries_[i].start = moved(entries_[i].start);
        entries_[i].end = moved(entries_[i].end);
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(keep),
                   entries_.begin() + static_cast<std::ptrdiff_t>(resume));
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(keep), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    length_ = prefix_ = suffix_ = newLength;
    dirty_ = false;
    return change;
}

}  // namespace qmr
