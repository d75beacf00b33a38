// libFuzzer target: the editor's styles, the translator and the punctuation clean-up read
// any text alike, the editor line by line and the others whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialect/Dialect.h"
#include "script/DialectLexer.h"
#include "script/ScriptText.h"
#include "shared/DialectKeywords.h"

namespace {

/// `text` with every full-width character of the clean-up replaced, the plain way.
std::string replaceAll(std::string text) {
    static constexpr std::pair<std::string_view, std::string_view> rules[] = {
        {"＋", "+"}, {"－", "-"}, {"＝", "="}, {"“", "\""}, {"”", "\""}, {"（", "("}, {"）", ")"}};
    for (const auto& [from, to] : rules)
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmr;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The editor's styles, one line at a time: consecutive runs that cover every line.
    std::string styles(text.size(), '\0');
    LexState state = kLexTextStart;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t to = lineEndAt(text, from);
        std::size_t styled = 0;
        state = lexDialectLine(text.substr(from, to - from), state, [&](std::size_t at, std::size_t length, int style) {
            if (at != styled || length == 0) std::abort();
            for (std::size_t i = 0; i < length; ++i) styles[from + at + i] = static_cast<char>(style);
            styled = at + length;
        });
        if (styled != to - from) std::abort();
        from = to;
    }

    // What the translator must make of it by those styles: a reserved word styled as a
    // keyword becomes its Lua keyword and nothing else changes. The clean-up keeps the
    // full-width characters of strings and comments and turns the rest into ASCII.
    std::string lua, clean;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i + 1;
        while (j < text.size() && styles[j] == styles[i]) ++j;
        const std::string_view run = text.substr(i, j - i);
        const int style = styles[i];
        const std::string_view keyword = style == kStyleKeyword ? reservedLuaKeyword(run) : std::string_view();
        lua += keyword.empty() ? run : keyword;
        const bool kept = style == kStyleString || style == kStyleLineComment || style == kStyleBlockComment;
        clean += kept ? std::string(run) : replaceAll(std::string(run));
        i = j;
    }
    if (!text.empty() && text[0] == '\x1b') lua = text;  // a binary chunk is not translated
    if (kel::translateDialect(text) != lua) std::abort();

    // Full-width quotes in code open strings of their own, which the styles do not know.
    // Whatever the text, the clean-up changes nothing but full-width punctuation into its
    // ASCII counterpart.
    const std::string cleaned = cleanPunctuation(text);
    const bool quotes = text.find("“") != std::string_view::npos || text.find("”") != std::string_view::npos;
    if (!quotes && cleaned != clean) std::abort();
    std::size_t in = 0, out = 0;
    while (in < text.size() && out < cleaned.size()) {
        if (text[in] == cleaned[out]) {
            ++in, ++out;
            continue;
        }
        const std::string one = replaceAll(std::string(text.substr(in, 3)));
        if (one.size() != 1 || one[0] != cleaned[out]) std::abort();
        in += 3, ++out;
    }
    if (in != text.size() || out != cleaned.size()) std::abort();
    return 0;
}
