// The dialect's lexer for the editor: the shared scanner's tokens as style runs.
#include "script/DialectLexer.h"

namespace qmr {
namespace {

int styleOf(const Token& token, std::string_view line) {
    switch (token.kind) {
        case TokenKind::Name:
            // Token offsets are relative to line. A name is styled as a keyword only when its
            // keyword row is marked highlighted.
            return isEditorKeyword(line.substr(token.begin, token.end - token.begin)) ? kStyleKeyword
                                                                                     : kStyleIdentifier;
        case TokenKind::Number: return kStyleNumber;
        case TokenKind::Operator: return kStyleOperator;
        case TokenKind::String:
        case TokenKind::LongString: return kStyleString;
        case TokenKind::LineComment: return kStyleLineComment;
        case TokenKind::LongComment: return kStyleBlockComment;
    }
    // Reached only for a kind outside the listed enumerators.
    return kStyleDefault;
}

}  // namespace

bool isEditorKeyword(std::string_view word) {
    const DialectKeyword* keyword = findDialectKeyword(word);
    return keyword && keyword->highlighted;
}

std::size_t lineEndAt(std::string_view text, std::size_t from) {
    // Returns the index just past the break: from 0 in "a\r\nb" it gives 3, and in "a\rb" it gives
    // 2. With no break it returns the text size.
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\n') return i + 1;
        if (text[i] == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return text.size();
}

LexState lexDialectLine(std::string_view line, LexState state,
                        const std::function<void(std::size_t, std::size_t, int)>& style) {
    // The state passed in is the previous line's result, so lines must be lexed in order, the
    // first starting from kLexTextStart.
    DialectScanner scanner(line, ScanState::fromBits(static_cast<std::uint32_t>(state)));
    Token token{};
    std::size_t styled = 0;
    while (scanner.next(token)) {
        // Gaps between tokens get the default style, so the runs stay contiguous.
        if (token.begin > styled) style(styled, token.begin - styled, kStyleDefault);
        style(token.begin, token.end - token.begin, styleOf(token, line));
        styled = token.end;
    }
    // Any bytes after the last token are styled too, so the runs reach the end of the line.
    if (line.size() > styled) style(styled, line.size() - styled, kStyleDefault);
    return static_cast<LexState>(scanner.state().bits());
}

}  // namespace qmr
