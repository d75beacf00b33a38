// Script text helpers.
#include "script/ScriptText.h"

#include "script/DialectScanner.h"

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

/// Where the text that a full-width quote at `at` opens ends: at the next full-width
/// or ASCII double quote of the line that Lua would not read as escaped; npos when
/// the line ends first.
std::size_t quotedTextEnd(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 3; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') break;
        if (c == '"' || fullWidthQuoteAt(text, i)) return i;
        if (c == '\\') {
            if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) break;
            ++i;
        }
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
        // Full-width quotes in code enclose a string the user typed: its text stays as it is.
        // Without a closing quote on the line, only the quote becomes ASCII.
        appendCleaned(out, rest.substr(cleaned, quote - cleaned));
        out += '"';
        const std::size_t close = quotedTextEnd(rest, quote);
        if (close == std::string_view::npos) {
            at += quote + 3;
        } else {
            out.append(rest, quote + 3, close - quote - 3);
            out += '"';
            at += close + (rest[close] == '"' ? 1 : 3);
        }
        state = ScanState();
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
