// The dialect's token scanner, following LuaJIT's lexer rule for rule.
#include "shared/DialectScanner.h"

#include <cstring>

namespace qmr {

using namespace scanner_detail;

namespace {

/// The blanks Lua skips between tokens (and after "\z" in a string).
inline bool isBlank(char c) { return classOf(c) == kBlank || classOf(c) == kBreak; }
inline bool isLineBreak(char c) { return classOf(c) == kBreak; }
inline bool isDigit(char c) { return classOf(c) == kDigit; }
inline bool isNameByte(char c) { return classOf(c) >= kLetter; }

/// Level of a long bracket "[" "="* "[" at `pos`, or -1 when there is none there.
long bracketLevel(std::string_view s, std::size_t pos) {
    if (pos >= s.size() || s[pos] != '[') return -1;
    std::size_t i = pos + 1;
    while (i < s.size() && s[i] == '=') ++i;
    return i < s.size() && s[i] == '[' ? static_cast<long>(i - pos - 1) : -1;
}

/// End of a line comment starting at `pos`: the next line break or the end of the text.
std::size_t lineEnd(std::string_view s, std::size_t pos) {
    while (pos < s.size() && !isLineBreak(s[pos])) ++pos;
    return pos;
}

}  // namespace

// Scans a quoted string from `i` with `escape` still pending from the previous piece. On the
// closing quote it returns the position past it and resets the state to code. On an unescaped line
// break it returns that break's position and sets `cutOff_`. When the text runs out it records the
// quote and the pending escape in `state_` and returns the text's end.
std::size_t DialectScanner::quotedEnd(std::size_t i, char quote, ScanState::Escape escape) {
    using Escape = ScanState::Escape;
    const char* s = text_.data();
    const std::size_t n = text_.size();
    cutOff_ = false;
    for (;;) {
        switch (escape) {
            case Escape::Backslash: {
                // Breaking out of the switch means the text ended, so the state after the switch
                // keeps whatever escape is still pending.
                if (i == n) break;
                const char c = s[i++];
                // An escaped LF or CR may pair with the next byte, and "\z" starts skipping
                // blanks. Any other byte, a quote or backslash included, is taken as escaped and
                // the scan goes on.
                escape = c == '\n' ? Escape::AfterLF : c == '\r' ? Escape::AfterCR : c == 'z' ? Escape::SkipSpace
                                                                                        : Escape::None;
                continue;
            }
            case Escape::AfterLF:
            case Escape::AfterCR:
                // "\r\n" and "\n\r" after a backslash are one escaped line break.
                if (i == n) break;
                if (s[i] == (escape == Escape::AfterLF ? '\r' : '\n')) ++i;
                escape = Escape::None;
                continue;
            case Escape::SkipSpace:
                while (i < n && isBlank(s[i])) ++i;
                if (i == n) break;
                escape = Escape::None;
                continue;
            case Escape::None:
                while (i < n) {
                    const char c = s[i];
                    if (c == quote) {
                        state_ = ScanState();
                        return i + 1;
                    }
                    // An unescaped line break ends the string unfinished; Lua reports it.
                    if (isLineBreak(c)) {
                        state_ = ScanState();
                        // The returned end stops before the line break, so the break belongs to no
                        // token and the state returns to plain code.
                        cutOff_ = true;
                        return i;
                    }
                    ++i;
                    if (c == '\\') {
                        escape = Escape::Backslash;
                        // This break only leaves the inner loop; the check below tells a backslash
                        // apart from the text running out.
                        break;
                    }
                }
                if (escape == Escape::None) break;
                continue;
        }
        state_ = ScanState::quoted(quote, escape);
        return n;
    }
}

// Finds the "]" "="* "]" whose count of "=" equals `level`. Without one, the level is kept in the
// state so the next piece resumes the search.
std::size_t DialectScanner::longEnd(std::size_t i, std::uint32_t level, bool comment) {
    const char* s = text_.data();
    const std::size_t n = text_.size();
    while (i < n) {
        const void* close = std::memchr(s + i, ']', n - i);
        if (!close) break;
        i = static_cast<std::size_t>(static_cast<const char*>(close) - s);
        std::size_t j = i + 1;
        while (j < n && s[j] == '=') ++j;
        if (j < n && s[j] == ']' && j - i - 1 == level) {
            state_ = ScanState();
            return j + 1;
        }
        // With level 0 on "]=]]", the "=" run gives level 1 and no match; resuming at j finds the
        // "]]" that closes.
        i = j;  // "]=]" may hold the start of the closing bracket at j
    }
    state_ = comment ? ScanState::longComment(level) : ScanState::longString(level);
    return n;
}

std::size_t DialectScanner::numberEnd(std::size_t i, std::size_t digit) const {
    const char* s = text_.data();
    const std::size_t n = text_.size();
    // A sign belongs to the number after the exponent letter: "p" in hexadecimal, else "e".
    const char exponent = s[digit] == '0' && digit + 1 < n && (s[digit + 1] | 0x20) == 'x' ? 'p' : 'e';
    char previous = 0;
    while (i < n) {
        const char c = s[i];
        // Name bytes and dots are all taken, so "3..2" or "1x" come out as one malformed number,
        // as Lua's lexer reads them.
        if (!(isNameByte(c) || c == '.' ||
              ((c == '+' || c == '-') && (previous | 0x20) == exponent)))
            break;
        previous = c;
        ++i;
    }
    return i;
}

bool DialectScanner::resume(Token& token) {
    const char* s = text_.data();
    const std::size_t n = text_.size();
    // The text start is handled once. Without a "#" line it returns false and `next` scans plain
    // code from past any byte-order mark.
    if (state_.isTextStart()) {
        // Lua skips a byte-order mark and then a first line starting with "#".
        state_ = ScanState();
        if (n - pos_ >= 3 && std::memcmp(s + pos_, "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
        if (pos_ >= n || s[pos_] != '#') return false;
        token = {TokenKind::LineComment, pos_, lineEnd(text_, pos_)};
        pos_ = token.end;
        return true;
    }
    if (pos_ >= n) return false;
    const std::size_t begin = pos_;
    if (state_.isQuoted()) {
        pos_ = quotedEnd(pos_, state_.quote(), state_.escape());
        // The break here has already reset the state to code, so `next` goes on to scan ordinary
        // tokens.
        if (pos_ == begin) return false;  // the line broke the string off at once
        token = {TokenKind::String, begin, pos_};
        return true;
    }
    // The only states left are a long string or a long comment. The piece is not empty, because
    // `pos_` is before the end.
    const bool comment = state_.isLongComment();
    pos_ = longEnd(pos_, state_.level(), comment);
    token = {comment ? TokenKind::LongComment : TokenKind::LongString, begin, pos_};
    return true;
}

// Handles the digits and the kOther bytes, whose token may take more than one byte.
Token DialectScanner::other(std::size_t at) {
    const char* s = text_.data();
    const std::size_t n = text_.size();
    const char c = s[at];
    std::size_t end = at + 1;
    if (isDigit(c)) return {TokenKind::Number, at, numberEnd(at, at)};
    switch (c) {
        case '"':
        case '\'':
            return {TokenKind::String, at, quotedEnd(at + 1, c, ScanState::Escape::None)};
        case '[': {
            const long level = bracketLevel(text_, at);
            if (level >= 0) {
                // The body starts past "[", the `level` "=" signs and the second "["; "[==[" at 0
                // gives 4.
                const std::size_t from = at + static_cast<std::size_t>(level) + 2;
                return {TokenKind::LongString, at, longEnd(from, static_cast<std::uint32_t>(level), false)};
            }
            break;
        }
        case '-':
            if (end < n && s[end] == '-') {
                const long level = bracketLevel(text_, at + 2);
                // "--" without a well-formed long bracket, such as "--[=x", is a line comment.
                if (level < 0) return {TokenKind::LineComment, at, lineEnd(text_, at + 2)};
                const std::size_t from = at + static_cast<std::size_t>(level) + 4;
                return {TokenKind::LongComment, at, longEnd(from, static_cast<std::uint32_t>(level), true)};
            }
            break;
        case '.':
            if (end < n && s[end] == '.') {
                // Gives ".." or "..."; a dot before a digit is a number such as ".5"; a lone dot
                // is a one-byte operator.
                end += end + 1 < n && s[end + 1] == '.' ? 2 : 1;
            } else if (end < n && isDigit(s[end])) {
                return {TokenKind::Number, at, numberEnd(at, end)};
            }
            break;
        case '=':
        case '~':
        case '<':
        case '>':
            // Pairs "==", "~=", "<=" and ">="; a lone "~" is still a one-byte operator.
            if (end < n && s[end] == '=') ++end;
            break;
        case ':':
            if (end < n && s[end] == ':') ++end;
            break;
        default:
            break;
    }
    return {TokenKind::Operator, at, end};
}

}  // namespace qmr
