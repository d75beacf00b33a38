// The dialect's lexer for the editor.
#include "script/DialectLexer.h"

#include <string>
#include <unordered_set>

namespace qmr {
namespace {

bool isNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// States: 0 nothing open; 1 + 2k a long string of level k; 2 + 2k a long comment of level k.
LexState longString(int level) { return 1 + 2 * level; }
LexState longComment(int level) { return 2 + 2 * level; }

/// Level of a long bracket "[" "="* "[" at `pos`, or -1.
int bracketLevel(std::string_view s, std::size_t pos) {
    if (pos >= s.size() || s[pos] != '[') return -1;
    std::size_t i = pos + 1;
    while (i < s.size() && s[i] == '=') ++i;
    return (i < s.size() && s[i] == '[') ? static_cast<int>(i - pos - 1) : -1;
}

/// End of a long bracket body of `level` from `pos`; npos when the line ends first.
std::size_t closeOf(std::string_view s, std::size_t pos, int level) {
    for (std::size_t i = pos; i < s.size(); ++i) {
        if (s[i] != ']') continue;
        std::size_t j = i + 1;
        while (j < s.size() && s[j] == '=') ++j;
        if (j < s.size() && s[j] == ']' && static_cast<int>(j - i - 1) == level) return j + 1;
    }
    return std::string_view::npos;
}

}  // namespace

bool isEditorKeyword(std::string_view word) {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> set;
        std::string_view list = kEditorKeywords;
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(' ', start);
            if (end == std::string_view::npos) end = list.size();
            set.emplace(list.substr(start, end - start));
            start = end + 1;
        }
        return set;
    }();
    return words.count(std::string(word)) > 0;
}

LexState lexDialectLine(std::string_view s, LexState state,
                        const std::function<void(std::size_t, std::size_t, int)>& style) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (state > 0) {
        const int level = (state - 1) / 2;
        const bool comment = state % 2 == 0;
        const std::size_t end = closeOf(s, 0, level);
        const int st = comment ? kStyleBlockComment : kStyleString;
        if (end == std::string_view::npos) {
            if (n) style(0, n, st);
            return state;
        }
        style(0, end, st);
        i = end;
        state = 0;
    }
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t start = i;
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            const int level = bracketLevel(s, i + 2);
            if (level >= 0) {
                const std::size_t end = closeOf(s, i + 4 + static_cast<std::size_t>(level), level);
                if (end == std::string_view::npos) {
                    style(start, n - start, kStyleBlockComment);
                    return longComment(level);
                }
                style(start, end - start, kStyleBlockComment);
                i = end;
                continue;
            }
            std::size_t end = i;
            while (end < n && s[end] != '\n' && s[end] != '\r') ++end;
            style(start, end - start, kStyleLineComment);
            i = end;
            continue;
        }
        if (c == '[') {
            const int level = bracketLevel(s, i);
            if (level >= 0) {
                const std::size_t end = closeOf(s, i + 2 + static_cast<std::size_t>(level), level);
                if (end == std::string_view::npos) {
                    style(start, n - start, kStyleString);
                    return longString(level);
                }
                style(start, end - start, kStyleString);
                i = end;
                continue;
            }
        }
        if (c == '"' || c == '\'') {
            std::size_t end = i + 1;
            while (end < n && s[end] != static_cast<char>(c) && s[end] != '\n' && s[end] != '\r') {
                if (s[end] == '\\' && end + 1 < n) ++end;
                ++end;
            }
            if (end < n && s[end] == static_cast<char>(c)) ++end;
            style(start, end - start, kStyleString);
            i = end;
            continue;
        }
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(s[i + 1])))) {
            unsigned char prev = 0;
            while (i < n) {
                const auto d = static_cast<unsigned char>(s[i]);
                const bool sign = (d == '+' || d == '-') && (prev == 'e' || prev == 'E' || prev == 'p' || prev == 'P');
                if (!(isNameChar(d) || d == '.' || sign)) break;
                prev = d;
                ++i;
            }
            style(start, i - start, kStyleNumber);
            continue;
        }
        if (isNameChar(c)) {
            while (i < n && isNameChar(static_cast<unsigned char>(s[i]))) ++i;
            style(start, i - start, isEditorKeyword(s.substr(start, i - start)) ? kStyleKeyword : kStyleIdentifier);
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == '\f' || s[i] == '\v'))
                ++i;
            style(start, i - start, kStyleDefault);
            continue;
        }
        style(start, 1, c < 0x80 ? kStyleOperator : kStyleDefault);
        ++i;
    }
    return state;
}

}  // namespace qmr
