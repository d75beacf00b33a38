// The text side of the editing commands and of replacing every match: what needs no editor.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qmr {

/// A range of positions in a text, start included and end excluded.
struct TextRange {
    long start = 0;
    long end = 0;
    bool operator==(const TextRange&) const = default;
};

/// `selected` with every "--[[" removed, then every "]]" (wherever they stand,
/// not only at the ends): "--[[a]] b --[[c]]" gives "a b c".
std::string uncommentText(std::string_view selected);

/// Where a selection end at `position` stands once a line's indentation has moved
/// from position `before` to position `after`: text after the indentation moves
/// with it, a position inside indentation that went away goes to its new end, and
/// positions before the line's text stay.
long positionAfterIndent(long position, long before, long after);

/// The line whose indentation a new line `caretLine` takes after Enter: the line
/// above the first line, walking up from `caretLine`, whose length (end-of-line
/// characters included, from `lineLength`) is not 0. -1 when there is none.
int indentSourceLine(int caretLine, const std::function<long(int line)>& lineLength);

/// Whether a search result counts as found: a range at the very start of the text
/// that is also empty does not (nor does none at all).
bool countsAsFound(const std::optional<TextRange>& found);

/// What replacing every match needs from the text it works on.
struct ReplaceSteps {
    /// The first match from `from` to the end of the text; nullopt when there is none.
    std::function<std::optional<TextRange>(long from)> find;
    /// Replaces `found` by the replacement text and returns that text's length.
    std::function<long(TextRange found)> replace;
    /// The position of the character after `position` (past an empty match).
    std::function<long(long position)> next;
};

/// Replaces every match from the start of the text, each search starting after the
/// text just inserted (one character further after an empty match), so a
/// replacement that contains what is searched for is not searched again. A match
/// that does not count (`countsAsFound`) ends the walk. Returns how many were replaced.
int replaceEvery(const ReplaceSteps& steps);

}  // namespace qmr
