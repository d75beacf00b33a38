// The dialect's keywords: one table for the translator, the editor's highlighting and completion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qmr {

/// One keyword of the dialect.
struct DialectKeyword {
    std::string_view word;          ///< as the user writes it
    std::string_view lua;           ///< the Lua keyword it reserves; "" when it is only highlighted or completed
    std::string_view abbreviation;  ///< its completion row's abbreviation; "" when completion leaves it out
    bool highlighted;               ///< in the editor's keyword set
};

/// The keywords in the order of the editor's keyword set and of the completion rows.
/// A word that comes again only repeats its place in those lists (the editor's set
/// names "如果" twice, the completion rows "空"); its first row is the one that counts.
/// 运行, 创建 and 判断 are highlighted or completed but reserve nothing: games call
/// `KEL引擎.创建`.
inline constexpr DialectKeyword kDialectKeywords[] = {
    {"且", "and", "q", true},          {"停止", "break", "tz", true},    {"运行", "", "yx", true},
    {"否则", "else", "fz", true},      {"再如果", "elseif", "", true},   {"判断", "", "pd", false},
    {"结束", "end", "js", true},       {"假", "false", "j", true},       {"循环首", "for", "xhs", true},
    {"如果", "if", "rg", true},        {"in", "in", "in", true},         {"局部", "local", "jb", true},
    {"空", "nil", "k", true},          {"not", "not", "not", true},      {"或", "or", "h", true},
    {"重复", "repeat", "cf", true},    {"返回", "return", "fh", true},   {"则", "then", "z", true},
    {"真", "true", "z", true},         {"直到", "until", "zd", true},    {"判断首", "while", "pds", true},
    {"如果", "if", "", true},          {"执行", "do", "zx", true},       {"函数", "function", "hs", true},
    {"创建", "", "cj", true},          {"空", "nil", "k", false},
};

namespace keywords_detail {

inline constexpr std::size_t kRows = sizeof kDialectKeywords / sizeof kDialectKeywords[0];

/// The first three bytes of a word of two or more bytes (a zero for a missing third).
constexpr std::uint32_t headOf(std::string_view word) {
    return (std::uint32_t{static_cast<unsigned char>(word[0])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(word[1])} << 8) |
           (word.size() > 2 ? static_cast<unsigned char>(word[2]) : 0u);
}

/// Slot of a word in the lookup index: its head and its length, hashed.
constexpr std::uint32_t slotOf(std::uint32_t head, std::size_t size) {
    return ((head ^ (head >> 15)) + static_cast<std::uint32_t>(size) * 9) & 63;
}

constexpr bool isFirstRow(std::size_t row) {
    for (std::size_t i = 0; i < row; ++i)
        if (kDialectKeywords[i].word == kDialectKeywords[row].word) return false;
    return true;
}

struct Index {
    signed char slot[64] = {};
    std::uint32_t head[64] = {};
    std::size_t shortest = SIZE_MAX, longest = 0;
    bool apart = true;
    constexpr Index() {
        for (auto& s : slot) s = -1;
        for (std::size_t row = 0; row < kRows; ++row) {
            if (!isFirstRow(row)) continue;
            const std::string_view w = kDialectKeywords[row].word;
            const std::uint32_t h = headOf(w);
            const std::uint32_t s = slotOf(h, w.size());
            if (slot[s] >= 0) apart = false;
            slot[s] = static_cast<signed char>(row);
            head[s] = h;
            if (w.size() < shortest) shortest = w.size();
            if (w.size() > longest) longest = w.size();
        }
    }
};
inline constexpr Index kIndex;
static_assert(kIndex.apart, "the keywords must hash to different slots");
static_assert(kIndex.shortest >= 2, "a head is read from a word's first two bytes");

constexpr std::size_t editorKeywordSize() {
    std::size_t size = 0;
    for (const auto& k : kDialectKeywords)
        if (k.highlighted) size += (size ? 1 : 0) + k.word.size();
    return size;
}

constexpr std::array<char, editorKeywordSize()> editorKeywordText() {
    std::array<char, editorKeywordSize()> text{};
    std::size_t at = 0;
    for (const auto& k : kDialectKeywords) {
        if (!k.highlighted) continue;
        if (at) text[at++] = ' ';
        for (char c : k.word) text[at++] = c;
    }
    return text;
}

inline constexpr auto kEditorKeywordText = editorKeywordText();

}  // namespace keywords_detail

/// The words of the editor's keyword set (set 0), separated by single spaces.
inline constexpr std::string_view kEditorKeywords(keywords_detail::kEditorKeywordText.data(),
                                                  keywords_detail::kEditorKeywordText.size());

/// The keyword row for `word` (its first row), or null when `word` is no keyword.
inline const DialectKeyword* findDialectKeyword(std::string_view word) {
    using keywords_detail::kIndex;
    const std::size_t size = word.size();
    if (size < kIndex.shortest || size > kIndex.longest) return nullptr;
    const std::uint32_t head = keywords_detail::headOf(word);
    const std::uint32_t slot = keywords_detail::slotOf(head, size);
    const int row = kIndex.slot[slot];
    if (row < 0 || kIndex.head[slot] != head) return nullptr;
    const DialectKeyword& k = kDialectKeywords[row];
    if (k.word.size() != size) return nullptr;
    for (std::size_t i = 3; i < size; ++i)
        if (k.word[i] != word[i]) return nullptr;
    return &k;
}

/// The Lua keyword that `word` stands for when it is a reserved word of the dialect
/// ("结束" -> "end"), else "" (also for Lua's own words and for 运行, 创建, 判断).
inline std::string_view reservedLuaKeyword(std::string_view word) {
    const DialectKeyword* k = findDialectKeyword(word);
    return k && k->lua != k->word ? k->lua : std::string_view();
}

/// The Lua keyword a name stands for: a reserved word of the dialect gives its own
/// ("结束" -> "end"), one of Lua's keywords (they stay valid) itself, any other name "".
inline std::string_view luaKeywordOf(std::string_view word) {
    if (word.empty()) return {};
    if (static_cast<unsigned char>(word[0]) >= 0x80) return reservedLuaKeyword(word);
    for (const DialectKeyword& k : kDialectKeywords)
        if (k.lua == word) return k.lua;
    return {};
}

}  // namespace qmr
