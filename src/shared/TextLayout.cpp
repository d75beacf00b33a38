// Wrapping UTF-8 text into lines of a given width.
#include "shared/TextLayout.h"

#include <algorithm>

namespace qmr {

namespace {

/// The character starting at `pos` (before `end`) and where the next one starts; an invalid
/// byte is a character of its own.
char32_t decodeAt(std::string_view text, std::size_t pos, std::size_t end, std::size_t& next) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    next = pos + 1;
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0 || pos + extra >= end) return 0xFFFD;
    char32_t c = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if ((byte & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (byte & 0x3F);
    }
    next = pos + 1 + extra;
    return c;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

/// Where the unbreakable piece of text starting at `pos` ends: one Chinese character or one
/// word, with opening punctuation before it and closing punctuation after it.
std::size_t unitEnd(std::string_view text, std::size_t pos, std::size_t end) {
    std::size_t next = pos;
    char32_t c = decodeAt(text, pos, end, next);
    if (!closesText(c)) {
        while (opensText(c) && next < end && !isSpace(text[next])) {
            pos = next;
            c = decodeAt(text, pos, end, next);
        }
        if (!breaksAnywhere(c) && !opensText(c)) {
            // A word: up to a space or a character that may break anywhere (a closing mark
            // such as "。" joins the word below).
            while (next < end && !isSpace(text[next])) {
                std::size_t after = next;
                const char32_t d = decodeAt(text, next, end, after);
                if (breaksAnywhere(d)) break;
                next = after;
            }
        }
    }
    while (next < end) {
        std::size_t after = next;
        if (!closesText(decodeAt(text, next, end, after))) break;
        next = after;
    }
    return next;
}

void wrapParagraph(std::string_view text, std::size_t begin, std::size_t end, int width, const MeasureLine& measure,
                   std::vector<TextLine>& lines) {
    auto measured = [&](std::size_t from, std::size_t to) { return measure(text.substr(from, to - from)); };
    std::size_t lineStart = begin, lineEnd = begin, pos = begin;
    int lineWidth = 0;
    bool hasUnit = false;
    while (pos < end) {
        while (pos < end && isSpace(text[pos])) ++pos;
        if (pos == end) break;
        const std::size_t unitBegin = pos;
        pos = unitEnd(text, pos, end);
        int w = measured(lineStart, pos);
        if (w <= width) {
            lineEnd = pos;
            lineWidth = w;
            hasUnit = true;
            continue;
        }
        if (hasUnit) {
            lines.push_back({lineStart, lineEnd, lineWidth});
            lineStart = unitBegin;
            w = measured(lineStart, pos);
            if (w <= width) {
                lineEnd = pos;
                lineWidth = w;
                continue;
            }
        }
        // Too wide for a line of its own: broken between characters, each line taking as
        // many as fit and at least one.
        std::size_t from = lineStart;
        while (true) {
            std::size_t cut = from;
            decodeAt(text, from, pos, cut);
            int cutWidth = measured(from, cut);
            while (cut < pos) {
                std::size_t next = cut;
                decodeAt(text, cut, pos, next);
                const int nextWidth = measured(from, next);
                if (nextWidth > width) break;
                cut = next;
                cutWidth = nextWidth;
            }
            if (cut == pos) {
                lineStart = from;
                lineEnd = pos;
                lineWidth = cutWidth;
                hasUnit = true;
                break;
            }
            lines.push_back({from, cut, cutWidth});
            from = cut;
        }
    }
    // A line of nothing but spaces keeps them.
    if (!hasUnit) lines.push_back({begin, end, begin == end ? 0 : measured(begin, end)});
    else lines.push_back({lineStart, lineEnd, lineWidth});
}

}  // namespace

char32_t nextCharacter(std::string_view text, std::size_t& pos) {
    std::size_t next = pos;
    const char32_t c = decodeAt(text, pos, text.size(), next);
    pos = next;
    return c;
}

bool breaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool closesText(char32_t c) {
    static constexpr char32_t kClosing[] = {
        U',', U'.', U';', U':', U'!', U'?', U')', U']', U'}', U'%', U'、', U'。', U'，', U'．', U'：', U'；',
        U'！', U'？', U'）', U'〉', U'》', U'」', U'』', U'】', U'〕', U'〗', U'］', U'｝', U'”', U'’', U'…', U'～',
        U'ー', U'々', U'·'};
    return std::find(std::begin(kClosing), std::end(kClosing), c) != std::end(kClosing);
}

bool opensText(char32_t c) {
    static constexpr char32_t kOpening[] = {U'(', U'[', U'{', U'（', U'〈', U'《', U'「', U'『',
                                            U'【', U'〔', U'〖', U'［', U'｛', U'“', U'‘'};
    return std::find(std::begin(kOpening), std::end(kOpening), c) != std::end(kOpening);
}

std::vector<TextLine> wrapText(std::string_view text, int width, const MeasureLine& measure) {
    std::vector<TextLine> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::size_t contentEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
        wrapParagraph(text, start, contentEnd, width, measure, lines);
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return lines;
}

}  // namespace qmr
