// The dialect's translator on the shared scanner's tokens.
#include "dialect/Dialect.h"

#include <array>

#include "shared/DialectKeywords.h"
#include "shared/DialectScanner.h"

namespace kel {
namespace {

/// True for the first row of a word that reserves a Lua keyword of its own.
constexpr bool isDialectWord(std::size_t row) {
    // A row counts only when its Lua text differs from its word and no earlier row has the same
    // word, so kWords holds each dialect word once.
    const qmr::DialectKeyword& k = qmr::kDialectKeywords[row];
    if (k.lua.empty() || k.lua == k.word) return false;
    for (std::size_t i = 0; i < row; ++i)
        if (qmr::kDialectKeywords[i].word == k.word) return false;
    return true;
}

constexpr std::size_t dialectWordCount() {
    // Computed at compile time and used as the array size, so kWords has no spare slots.
    std::size_t count = 0;
    for (std::size_t row = 0; row < std::size(qmr::kDialectKeywords); ++row) count += isDialectWord(row);
    return count;
}

constexpr std::array<DialectWord, dialectWordCount()> kWords = [] {
    std::array<DialectWord, dialectWordCount()> words{};
    std::size_t at = 0;
    for (std::size_t row = 0; row < std::size(qmr::kDialectKeywords); ++row)
        if (isDialectWord(row)) words[at++] = {qmr::kDialectKeywords[row].word, qmr::kDialectKeywords[row].lua};
    return words;
}();

constexpr bool writtenInChinese() {
    for (const DialectWord& w : kWords)
        if (static_cast<unsigned char>(w.dialect[0]) < 0x80) return false;
    return true;
}
static_assert(writtenInChinese(), "the translator looks only at names that start outside ASCII");

}  // namespace

const DialectWord* dialectWords(std::size_t* count) {
    if (count) *count = kWords.size();
    return kWords.data();
}

std::string translateDialect(std::string_view s) {
    // A chunk that starts with ESC is returned as it is.
    if (!s.empty() && s[0] == '\x1b') return std::string(s);
    std::string out;
    // Leaves room for keywords that are longer in bytes than their words, such as "函数" (6 bytes)
    // becoming "function" (8 bytes).
    out.reserve(s.size() + s.size() / 16);
    qmr::DialectScanner scanner(s);
    qmr::Token token{};
    std::size_t copied = 0;  // s[copied, token.begin) is still to be copied
    while (scanner.next(token)) {
        // Only a whole name is a reserved word; every dialect word is written in Chinese.
        if (token.kind != qmr::TokenKind::Name || static_cast<unsigned char>(s[token.begin]) < 0x80) continue;
        // The lookup goes through qmr::reservedLuaKeyword, not kWords; an empty result means the
        // name is not reserved and is copied later as part of the unchanged text.
        const std::string_view lua = qmr::reservedLuaKeyword(s.substr(token.begin, token.end - token.begin));
        if (lua.empty()) continue;
        // Copies the text since the last replacement, then the keyword, and moves copied past the
        // name.
        out.append(s.data() + copied, token.begin - copied);
        out.append(lua);
        copied = token.end;
    }
    out.append(s.data() + copied, s.size() - copied);
    return out;
}

std::string dialectMessage(std::string_view message) {
    std::string out;
    out.reserve(message.size() + 16);
    std::size_t i = 0;
    while (i < message.size()) {
        // An unmatched quote is copied as one character, and scanning goes on from the next byte.
        // So in "'x' near 'end'" the span "x" fails, the span " near " fails, and then "end"
        // matches.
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
