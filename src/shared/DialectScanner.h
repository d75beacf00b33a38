// The dialect's one token scanner: where names, numbers, operators, strings and comments
// begin and end, read as LuaJIT's lexer reads them, resumable at every line break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qmr {

/// What a token is. Blanks and line breaks between tokens belong to none.
enum class TokenKind : std::uint8_t {
    Name,         ///< a run of name characters not starting with a digit (bytes >= 0x80 count)
    Number,       ///< a number as Lua reads one, malformed ones included
    Operator,     ///< any other character; "==", "~=", "<=", ">=", "..", "...", "::" as one token
    String,       ///< a quoted string with its quotes, or the part of one within the text
    LongString,   ///< "[[ ]]" or "[==[ ]==]", or the part within the text
    LineComment,  ///< "--" to the end of the line, and a first line starting with "#"
    LongComment,  ///< "--[[ ]]" or "--[==[ ]==]", or the part within the text
};

/// One token: its kind and its bytes [begin, end) of the scanned text.
struct Token {
    TokenKind kind;
    std::size_t begin;
    std::size_t end;
};

/// What is open where a piece of text ends, packed in 32 bits so that an editor can keep
/// it per line: plain code; the start of a text (where Lua skips a byte-order mark and a
/// first line starting with "#"); a quoted string that goes on (after an escaped line
/// break, a "\z", or a backslash at the very end); a long string or long comment with its
/// level (up to `kMaxLevel`).
class ScanState {
public:
    /// How a quoted string goes on.
    enum class Escape : std::uint8_t {
        None,        ///< with its next character
        Backslash,   ///< the piece ended right after a backslash
        SkipSpace,   ///< after "\z": blanks and line breaks are skipped
        AfterLF,     ///< after an escaped LF: a CR right after it belongs to the same break
        AfterCR,     ///< after an escaped CR: likewise an LF
    };

    /// The deepest long bracket level a state keeps.
    static constexpr std::uint32_t kMaxLevel = (1u << 28) - 1;

    constexpr ScanState() = default;
    static constexpr ScanState textStart() { return ScanState(kTextStart); }
    static constexpr ScanState longString(std::uint32_t level) { return ScanState(kLongString | levelBits(level)); }
    static constexpr ScanState longComment(std::uint32_t level) { return ScanState(kLongComment | levelBits(level)); }
    static constexpr ScanState quoted(char quote, Escape escape) {
        return ScanState(kQuoted + (quote == '\'' ? 5u : 0u) + static_cast<std::uint32_t>(escape));
    }
    /// The state packed by `bits()`; an unknown value reads as plain code.
    static constexpr ScanState fromBits(std::uint32_t bits) {
        const std::uint32_t mode = bits & 15;
        return mode == kLongString || mode == kLongComment || bits < kQuoted + 10 ? ScanState(bits) : ScanState();
    }
    constexpr std::uint32_t bits() const { return bits_; }

    constexpr bool isCode() const { return bits_ == kCode; }
    constexpr bool isTextStart() const { return bits_ == kTextStart; }
    constexpr bool isLongString() const { return (bits_ & 15) == kLongString; }
    constexpr bool isLongComment() const { return (bits_ & 15) == kLongComment; }
    constexpr bool isQuoted() const { return (bits_ & 15) >= kQuoted; }
    /// The long bracket's level ("[==[" is 2).
    constexpr std::uint32_t level() const { return bits_ >> 4; }
    /// The quoted string's quote character.
    constexpr char quote() const { return (bits_ & 15) >= kQuoted + 5 ? '\'' : '"'; }
    constexpr Escape escape() const { return static_cast<Escape>(((bits_ & 15) - kQuoted) % 5); }

    constexpr bool operator==(const ScanState&) const = default;

private:
    static constexpr std::uint32_t kCode = 0, kLongString = 1, kLongComment = 2, kTextStart = 3, kQuoted = 4;
    static constexpr std::uint32_t levelBits(std::uint32_t level) {
        return (level < kMaxLevel ? level : kMaxLevel) << 4;
    }
    constexpr explicit ScanState(std::uint32_t bits) : bits_(bits) {}
    std::uint32_t bits_ = kCode;
};

/// True for the bytes Lua counts in names: letters, digits, "_" and every byte >= 0x80.
constexpr bool isDialectNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

namespace scanner_detail {

/// What Lua's lexer makes of each byte, looked up once per byte: kSingle is an
/// operator of one byte whatever follows, kOther starts a longer look.
enum ByteClass : unsigned char { kOther, kSingle, kBlank, kBreak, kLetter, kDigit };

struct ByteClasses {
    unsigned char of[256] = {};
    constexpr ByteClasses() {
        for (int c = 0; c < 256; ++c) {
            if (c == '\n' || c == '\r') of[c] = kBreak;
            else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') of[c] = kBlank;
            else if (c >= '0' && c <= '9') of[c] = kDigit;
            else if (isDialectNameByte(static_cast<unsigned char>(c))) of[c] = kLetter;
            else if (std::string_view("\"'[-.=~<>:").find(static_cast<char>(c)) == std::string_view::npos) of[c] = kSingle;
        }
    }
};
inline constexpr ByteClasses kClasses;

inline unsigned char classOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

}  // namespace scanner_detail

/// Reads the tokens of a text, or of a piece of one that starts in a given state.
/// Whole texts and pieces cut at line breaks give the same tokens (a string or
/// comment that crosses a break comes as one token per piece). Any bytes are read
/// without failing; what Lua would reject is read as far as Lua's lexer reads it.
class DialectScanner {
public:
    /// A scanner of `text` (which must outlive it) starting in `state`.
    explicit DialectScanner(std::string_view text, ScanState state = ScanState::textStart())
        : text_(text), state_(state) {}

    /// Reads the next token; false when only blanks are left.
    bool next(Token& token) {
        using namespace scanner_detail;
        if (!state_.isCode() && resume(token)) return true;
        // Blanks and names are most of a script; they take the short way, here.
        const char* s = text_.data();
        const std::size_t n = text_.size();
        std::size_t at = pos_;
        while (at < n && (classOf(s[at]) == kBlank || classOf(s[at]) == kBreak)) ++at;
        if (at >= n) {
            pos_ = at;
            return false;
        }
        const unsigned char kind = classOf(s[at]);
        if (kind == kLetter) {
            std::size_t end = at + 1;
            while (end < n && classOf(s[end]) >= kLetter) ++end;
            token = {TokenKind::Name, at, end};
            pos_ = end;
            return true;
        }
        if (kind == kSingle) {
            token = {TokenKind::Operator, at, at + 1};
            pos_ = at + 1;
            return true;
        }
        token = other(at);
        pos_ = token.end;
        return true;
    }

    /// What is open after the last token read: plain code, or a string or comment that
    /// the text ended inside.
    ScanState state() const { return state_; }

    /// True when the last quoted string read was cut off by a line break that no
    /// backslash escapes: it ends without its closing quote, which Lua rejects.
    bool stringCutOff() const { return cutOff_; }

private:
    bool resume(Token& token);
    Token other(std::size_t at);
    std::size_t quotedEnd(std::size_t from, char quote, ScanState::Escape escape);
    std::size_t longEnd(std::size_t from, std::uint32_t level, bool comment);
    std::size_t numberEnd(std::size_t from, std::size_t digit) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    ScanState state_;
    bool cutOff_ = false;
};

}  // namespace qmr
