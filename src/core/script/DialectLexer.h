// Styling the dialect for the editor, line by line, with the Lua lexer's style numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "shared/DialectKeywords.h"
#include "shared/DialectScanner.h"

namespace qmr {

/// Style numbers, as Scintilla's Lua lexer numbers them.
enum DialectStyle {
    kStyleDefault = 0,
    kStyleBlockComment = 1,
    kStyleLineComment = 2,
    kStyleNumber = 4,
    kStyleKeyword = 5,
    kStyleString = 6,
    kStyleOperator = 10,
    kStyleIdentifier = 11,
};

/// True when `word` is in the editor's keyword set (`kEditorKeywords`).
bool isEditorKeyword(std::string_view word);

/// What is still open at the end of a line (the bits of a `ScanState`): 0 nothing, else a
/// string or a comment that goes on in the next line.
using LexState = std::int32_t;

/// The state the first line of a text starts in.
inline constexpr LexState kLexTextStart = static_cast<LexState>(ScanState::textStart().bits());

/// The end of the line that starts at `from` (after its line break), the editor's way:
/// a line ends with LF, CR LF or a CR alone.
std::size_t lineEndAt(std::string_view text, std::size_t from);

/// Styles one line (with its line end, UTF-8) that starts in `state`, calling
/// `style(offset, length, style)` for consecutive runs that cover the whole line.
/// Returns the state at its end.
LexState lexDialectLine(std::string_view line, LexState state,
                        const std::function<void(std::size_t, std::size_t, int)>& style);

}  // namespace qmr
