// Script text helpers.
#include "script/ScriptText.h"

#include "shared/DialectScanner.h"

namespace qmr {

namespace {

constexpr std::string_view kOpeningQuote = "“", kClosingQuote = "”";

bool fullWidthQuoteAt(std::string_view text, std::size_t at) {
    const std::string_view three = text.substr(at, 3);
    return three == kOpeningQuote || three == kClosingQuote;
}

/// Appends `text` to `out` with the full-width punctuation turned into ASCII.
void appendCleaned(std::string& out, std::string_view text) {
    static constexpr std::pair<std::string_view, char> rules[] = {
        {"＋", '+'}, {"－", '-'}, {"＝", '='}, {kOpeningQuote, '"'}, {kClosingQuote, '"'}, {"（", '('}, {"）", ')'}};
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

/// The first full-width quote in `text` that a backslash does not escape, or npos.
std::size_t unescapedFullWidthQuote(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (fullWidthQuoteAt(text, i)) return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string cleanPunctuation(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;  // text[at, end) is still to be read
    ScanState state = ScanState::textStart();
    for (;;) {
        const std::string_view rest = text.substr(at);
        DialectScanner scanner(rest, state);
        Token token{};
        std::size_t cleaned = 0;  // rest[cleaned, token.begin) is code still to be cleaned
        std::size_t quote = std::string_view::npos;
        while (scanner.next(token)) {
            if (token.kind == TokenKind::String || token.kind == TokenKind::LongString ||
                token.kind == TokenKind::LineComment || token.kind == TokenKind::LongComment) {
                appendCleaned(out, rest.substr(cleaned, token.begin - cleaned));
                out.append(rest, token.begin, token.end - token.begin);
                cleaned = token.end;
                continue;
            }
            if (token.kind == TokenKind::Operator) continue;
            for (std::size_t i = token.begin; i < token.end && quote == std::string_view::npos; ++i)
                if (fullWidthQuoteAt(rest, i)) quote = i;
            if (quote != std::string_view::npos) break;
        }
        if (quote == std::string_view::npos) {
            appendCleaned(out, rest.substr(cleaned));
            return out;
        }
        // A full-width quote in code opens a string the user typed, whose text stays as it
        // is: the string Lua reads once the quote is ASCII, up to a full-width quote in it.
        appendCleaned(out, rest.substr(cleaned, quote - cleaned));
        out += '"';
        at += quote + 3;
        const std::string_view after = text.substr(at);
        DialectScanner string(after, ScanState::quoted('"', ScanState::Escape::None));
        Token body{};
        // A line break right after the quote leaves the string empty.
        const bool inString = string.next(body) && body.kind == TokenKind::String && body.begin == 0;
        const std::size_t end = inString ? body.end : 0;
        const std::size_t close = unescapedFullWidthQuote(after.substr(0, end));
        if (close != std::string_view::npos) {
            out.append(after, 0, close);
            out += '"';
            at += close + 3;
            state = ScanState();
        } else {
            out.append(after, 0, end);
            at += end;
            state = inString ? string.state() : ScanState();
        }
    }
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
