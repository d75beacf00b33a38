// A single-pass lexer that finds name tokens the way LuaJIT's lexer does.
#include "dialect/Dialect.h"

#include <cstdint>
#include <cstring>

namespace kel {
namespace {

constexpr DialectWord kWords[] = {
    {"且", "and"},     {"停止", "break"},  {"执行", "do"},       {"否则", "else"},
    {"再如果", "elseif"}, {"结束", "end"}, {"假", "false"},      {"循环首", "for"},
    {"函数", "function"}, {"如果", "if"},  {"局部", "local"},    {"空", "nil"},
    {"或", "or"},      {"重复", "repeat"}, {"返回", "return"},   {"则", "then"},
    {"真", "true"},    {"直到", "until"},  {"判断首", "while"},
};

// LuaJIT counts bytes >= 0x80 as name characters, so Chinese names work as they are.
struct NameTable {
    bool name[256] = {};
    constexpr NameTable() {
        for (int c = 0; c < 256; ++c)
            name[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c >= 0x80;
    }
};
constexpr NameTable kNames;
inline bool isNameChar(unsigned char c) { return kNames.name[c]; }
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

/// The first three bytes of `p` as one number, to compare a character at a time.
inline std::uint32_t head3(const char* p) {
    return (std::uint32_t{static_cast<unsigned char>(p[0])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(p[1])} << 8) | static_cast<unsigned char>(p[2]);
}

/// Every dialect word starts with a different character, so the first character
/// picks the only word a name can be; a small hash of it indexes that word.
constexpr std::uint32_t headSlot(std::uint32_t head) { return (head ^ (head >> 15)) & 63; }

struct WordIndex {
    signed char slot[64] = {};
    bool unique = true;
    constexpr WordIndex() {
        for (auto& s : slot) s = -1;
        for (std::size_t i = 0; i < sizeof kWords / sizeof kWords[0]; ++i) {
            const std::string_view w = kWords[i].dialect;
            const std::uint32_t head = (std::uint32_t{static_cast<unsigned char>(w[0])} << 16) |
                                       (std::uint32_t{static_cast<unsigned char>(w[1])} << 8) |
                                       static_cast<unsigned char>(w[2]);
            const std::uint32_t h = headSlot(head);
            if (slot[h] >= 0) unique = false;
            slot[h] = static_cast<signed char>(i);
        }
    }
};
constexpr WordIndex kWordIndex;
static_assert(kWordIndex.unique, "the first characters of the dialect words must hash apart");

/// The Lua keyword for a name token, or empty when it is not a dialect word.
std::string_view luaKeywordFor(const char* name, std::size_t size) {
    // Every dialect word is 3, 6 or 9 bytes of UTF-8.
    if (size != 3 && size != 6 && size != 9) return {};
    const int i = kWordIndex.slot[headSlot(head3(name))];
    if (i < 0) return {};
    const DialectWord& w = kWords[i];
    if (w.dialect.size() != size || std::memcmp(w.dialect.data(), name, size) != 0) return {};
    return w.lua;
}

/// Level of a long bracket "[" "="* "[" starting at `pos`, or -1 when there is none.
int longBracketLevel(std::string_view s, std::size_t pos) {
    if (pos >= s.size() || s[pos] != '[') return -1;
    std::size_t i = pos + 1;
    while (i < s.size() && s[i] == '=') ++i;
    if (i < s.size() && s[i] == '[') return static_cast<int>(i - pos - 1);
    return -1;
}

/// End (one past) of the long bracket body opened at `pos` with `level`; the end of
/// the text when it is never closed.
std::size_t skipLongBracket(std::string_view s, std::size_t pos, int level) {
    std::size_t i = pos + static_cast<std::size_t>(level) + 2;
    while (i < s.size()) {
        if (s[i] == ']') {
            std::size_t j = i + 1;
            while (j < s.size() && s[j] == '=') ++j;
            if (j < s.size() && s[j] == ']' && static_cast<int>(j - i - 1) == level) return j + 1;
            i = j;  // "]==" may itself start the closing bracket at j
            continue;
        }
        ++i;
    }
    return s.size();
}

/// End of a quoted string starting at `pos`; stops at an unescaped line break as Lua does.
std::size_t skipQuoted(std::string_view s, std::size_t pos) {
    const char quote = s[pos];
    std::size_t i = pos + 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == quote) return i + 1;
        if (c == '\n' || c == '\r') return i;  // unfinished: Lua reports it
        if (c == '\\') {
            if (i + 1 < s.size()) {
                // An escaped line break stays in the string; "\r\n" counts as one.
                if (s[i + 1] == '\r' && i + 2 < s.size() && s[i + 2] == '\n') {
                    i += 3;
                    continue;
                }
                i += 2;
                continue;
            }
            return s.size();
        }
        ++i;
    }
    return s.size();
}

/// End of a number starting at `pos`, consumed as LuaJIT's lexer does: name
/// characters and dots, with a sign allowed after an exponent letter.
std::size_t skipNumber(std::string_view s, std::size_t pos) {
    std::size_t i = pos;
    unsigned char prev = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (isNameChar(c) || c == '.' ||
            ((c == '+' || c == '-') &&
             (prev == 'e' || prev == 'E' || prev == 'p' || prev == 'P'))) {
            prev = c;
            ++i;
            continue;
        }
        break;
    }
    return i;
}

}  // namespace

const DialectWord* dialectWords(std::size_t* count) {
    if (count) *count = sizeof kWords / sizeof kWords[0];
    return kWords;
}

std::string translateDialect(std::string_view s) {
    if (!s.empty() && s[0] == '\x1b') return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    std::size_t copied = 0;  // s[copied, i) is still to be copied
    const std::size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (isNameChar(c) && !isDigit(c)) {
            std::size_t start = i;
            const char* data = s.data();
            while (i < n && isNameChar(static_cast<unsigned char>(data[i]))) ++i;
            if (c >= 0xE0) {
                std::string_view lua = luaKeywordFor(data + start, i - start);
                if (!lua.empty()) {
                    out.append(s.data() + copied, start - copied);
                    out.append(lua);
                    copied = i;
                }
            }
            continue;
        }
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(s[i + 1])))) {
            i = skipNumber(s, i);
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                i = skipQuoted(s, i);
                continue;
            case '[': {
                int level = longBracketLevel(s, i);
                i = level >= 0 ? skipLongBracket(s, i, level) : i + 1;
                continue;
            }
            case '-':
                if (i + 1 < n && s[i + 1] == '-') {
                    int level = longBracketLevel(s, i + 2);
                    if (level >= 0) {
                        i = skipLongBracket(s, i + 2, level);
                    } else {
                        while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
                    }
                    continue;
                }
                ++i;
                continue;
            case '.':
                // ".." and "..." are operators; a name after them is still a name.
                ++i;
                continue;
            default:
                ++i;
                continue;
        }
    }
    out.append(s.data() + copied, n - copied);
    return out;
}

std::string dialectMessage(std::string_view message) {
    std::string out;
    out.reserve(message.size() + 16);
    std::size_t i = 0;
    while (i < message.size()) {
        if (message[i] == '\'') {
            std::size_t close = message.find('\'', i + 1);
            if (close != std::string_view::npos) {
                std::string_view word = message.substr(i + 1, close - i - 1);
                const DialectWord* match = nullptr;
                for (const auto& w : kWords)
                    if (w.lua == word) match = &w;
                if (match) {
                    out += '\'';
                    out.append(match->dialect);
                    out += '\'';
                    i = close + 1;
                    continue;
                }
            }
        }
        out += message[i++];
    }
    return out;
}

}  // namespace kel
