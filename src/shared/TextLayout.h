// Wrapping UTF-8 text into lines of a given width, measured by the caller's font.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace qmr {

/// One line of wrapped text: the bytes [begin, end) of the text, and its measured width.
struct TextLine {
    std::size_t begin = 0, end = 0;
    int width = 0;
    bool operator==(const TextLine&) const = default;
};

/// The width in pixels of one line of text (no "\n" in it), tabs counted from its start.
using MeasureLine = std::function<int(std::string_view line)>;

/// The character of UTF-8 `text` at byte `pos`, moving `pos` past it; an invalid byte is
/// U+FFFD, one byte long. `pos` must be before the end.
char32_t nextCharacter(std::string_view text, std::size_t& pos);

/// Whether the character `c` may have a line break on either side of it, as Chinese,
/// Japanese and Korean characters may.
bool breaksAnywhere(char32_t c);

/// Whether `c` is punctuation that closes (，。）」 … and , . ! ?), kept off the start of a line.
bool closesText(char32_t c);

/// Whether `c` is punctuation that opens (（「《“ …), kept off the end of a line.
bool opensText(char32_t c);

/// Splits `text` into lines no wider than `width` as `measure` finds them. "\n" (or "\r\n")
/// ends a line; Chinese text breaks between any two characters, except that closing
/// punctuation stays with the character before it and opening punctuation with the one
/// after it; other text breaks at spaces and tabs, and a word wider than a line breaks
/// between its characters. Spaces at a break or a line's end are left out, those at a
/// line's start kept. Every line holds at
/// least one character, so a width of 0 or less gives one character per line. An empty
/// text gives no lines; a text ending in "\n" ends with an empty line. Invalid UTF-8 bytes
/// count as one character each.
std::vector<TextLine> wrapText(std::string_view text, int width, const MeasureLine& measure);

}  // namespace qmr
