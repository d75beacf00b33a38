// The outline of a script: the functions it defines, read from the dialect's tokens,
// kept current as the text changes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// One function of the outline: its name and where its definition lies.
struct OutlineEntry {
    std::string name;          ///< "甲", "表.方法", "类:方法": the name's parts joined without spaces
    std::size_t start = 0;     ///< byte offset of the definition's first token
    std::size_t end = 0;       ///< byte offset just after the last token the definition was read from
    std::size_t nameStart = 0; ///< the name as written in the text: [nameStart, nameEnd)
    std::size_t nameEnd = 0;
    bool operator==(const OutlineEntry&) const = default;
};

/// The functions that `text` defines, in order, read from the tokens of the dialect's
/// scanner (comments and strings define nothing): "函数 name(" (also after "局部"),
/// where name is names joined by "." with at most one ":" before the last, and
/// "name = 函数" with names joined by "." (the definition then starts at the name).
/// Other anonymous functions are not listed; a function inside another is listed
/// after it. Lua's "function" counts as "函数". Never fails.
std::vector<OutlineEntry> BuildOutline(std::string_view text);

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
    /// The offset at which the line holding `position` starts (after a line feed; a
    /// line may also be taken to start earlier, which only costs time).
    std::function<std::size_t(std::size_t position)> lineStart;
};

/// A script's outline kept current through its edits. Edits are recorded as they
/// happen; `update` then reads the text again only from the function before the
/// first change up to the first function after the last change that comes out as it
/// was, so a keystroke in a long script costs about one function's reading.
class OutlineTracker {
public:
    /// Builds the outline of the whole `text` afresh.
    void reset(const OutlineText& text);
    /// Records that `removed` bytes at `position` were replaced by `inserted` bytes.
    void edited(std::size_t position, std::size_t removed, std::size_t inserted);
    /// Whether edits wait for `update`.
    bool dirty() const { return dirty_; }
    /// Brings the entries up to date with `text`, the text after the recorded edits.
    OutlineChange update(const OutlineText& text);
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
