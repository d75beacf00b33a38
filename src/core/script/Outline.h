// The outline of a script: the functions the function pattern finds, kept current as the text changes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegExp.h"

namespace qmr {

/// One function of the outline: the name the outline shows and where the pattern's match lies.
struct OutlineEntry {
    std::string name;
    std::size_t start = 0;  ///< byte offset of the match
    std::size_t end = 0;    ///< byte offset just after it
    bool operator==(const OutlineEntry&) const = default;
};

/// The outline name of one match of the function pattern: sub-match 2 (the name in
/// "函数 name(") when it is not empty, else sub-match 1 (what stands before "="),
/// without ASCII and full-width spaces at either end.
std::string outlineName(const RegexMatch& match);

/// Every match of `pattern` over `text`, in order. A pattern that does not compile gives none.
std::vector<OutlineEntry> BuildOutline(std::string_view text, const RegExp& pattern, Utf8 utf8 = Utf8::Unchecked);

/// Which entries an update replaced: `removed` entries from `first` on gave way to
/// `added` new ones. Nothing changed when both are 0.
struct OutlineChange {
    std::size_t first = 0;
    std::size_t removed = 0;
    std::size_t added = 0;
    bool empty() const { return removed == 0 && added == 0; }
};

/// How the tracker reads the current text without copying it.
struct OutlineText {
    std::size_t length = 0;
    /// The text from `from` to the end.
    std::function<std::string_view(std::size_t from)> tail;
    /// The offset at which the line holding `position` starts, lines ending at line
    /// feeds only (as "." of the pattern stops there and nowhere else).
    std::function<std::size_t(std::size_t position)> lineStart;
    /// Whether the whole text is known to be valid UTF-8.
    bool validUtf8 = false;
};

/// A script's outline kept current through its edits. Edits are recorded as they
/// happen; `update` then runs the pattern again only from the function before the
/// first change up to the first function after the last change that comes out as it
/// was, so a keystroke in a long script costs about one function's match.
class OutlineTracker {
public:
    /// Builds the outline of the whole `text` afresh.
    void reset(const OutlineText& text, const RegExp& pattern);
    /// Records that `removed` bytes at `position` were replaced by `inserted` bytes.
    void edited(std::size_t position, std::size_t removed, std::size_t inserted);
    /// Whether edits wait for `update`.
    bool dirty() const { return dirty_; }
    /// Brings the entries up to date with `text`, the text after the recorded edits.
    OutlineChange update(const OutlineText& text, const RegExp& pattern);
    const std::vector<OutlineEntry>& entries() const { return entries_; }

private:
    std::vector<OutlineEntry> entries_;
    std::size_t length_ = 0;  ///< text length the entries were found in
    std::size_t newLength_ = 0;
    std::size_t prefix_ = 0;  ///< bytes at the start that no edit touched
    std::size_t suffix_ = 0;  ///< bytes at the end that no edit touched
    bool dirty_ = false;
};

}  // namespace qmr
