// Script text helpers.
#include "script/ScriptText.h"

#include "script/DialectScanner.h"

namespace qmr {

namespace {

/// Appends `text` to `out` with the full-width punctuation turned into ASCII.
void appendCleaned(std::string& out, std::string_view text) {
    static constexpr std::pair<std::string_view, char> rules[] = {
        {"＋", '+'}, {"－", '-'}, {"＝", '='}, {"“", '"'}, {"”", '"'}, {"（", '('}, {"）", ')'}};
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every rule's character is three bytes of UTF-8 led by 0xE2 or 0xEF.
        if (text[i] != '\xE2' && text[i] != '\xEF') continue;
        for (const auto& [from, to] : rules) {
            if (text.substr(i, from.size()) != from) continue;
            out.append(text, copied, i - copied);
            out += to;
            copied = i + from.size();
            i = copied - 1;
            break;
        }
    }
    out.append(text, copied);
}

}  // namespace

std::string cleanPunctuation(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    DialectScanner scanner(text);
    Token token{};
    std::size_t cleaned = 0;
    while (scanner.next(token)) {
        if (token.kind != TokenKind::String && token.kind != TokenKind::LongString &&
            token.kind != TokenKind::LineComment && token.kind != TokenKind::LongComment)
            continue;
        appendCleaned(out, text.substr(cleaned, token.begin - cleaned));
        out.append(text, token.begin, token.end - token.begin);
        cleaned = token.end;
    }
    appendCleaned(out, text.substr(cleaned));
    return out;
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string fileNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace qmr
