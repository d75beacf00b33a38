// Pinyin initials from the generated table of GBK Chinese characters.
#include "platform/Pinyin.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace qmr {
namespace {

/// Consecutive code points starting at `first`: letters[k] is the initial of
/// first + k, or ' ' when that code point has no reading.
struct PinyinRun {
    char32_t first;
    std::string_view letters;
};

constexpr PinyinRun kRuns[] = {
#include "platform/PinyinTable.inc"
};

// The lookup's binary search needs each run to end before the next one starts.
static_assert(std::adjacent_find(std::begin(kRuns), std::end(kRuns),
                                 [](const PinyinRun& a, const PinyinRun& b) {
                                     return a.first + a.letters.size() > b.first;
                                 }) == std::end(kRuns),
              "pinyin runs must be sorted and must not overlap");

/// Consecutive code points starting at `first`: code point first + k reads as
/// syllable kSyllableOf[offset + k] (0: none).
struct ReadingRun {
    char32_t first;
    std::uint32_t count;
    std::uint32_t offset;
};

#include "platform/PinyinReadings.inc"

/// Decodes one well-formed UTF-8 character at the front of `text`, returning its
/// byte length, or 0 when the bytes there are not a well-formed character.
std::size_t decodeUtf8(std::string_view text, char32_t& codePoint) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not characters.
    if (value < min || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    codePoint = value;
    return length;
}

}  // namespace

char PinyinInitial(char32_t codePoint) {
    // The first run that starts after codePoint; the one before it may hold codePoint.
    auto next = std::upper_bound(std::begin(kRuns), std::end(kRuns), codePoint,
                                 [](char32_t cp, const PinyinRun& run) { return cp < run.first; });
    if (next == std::begin(kRuns)) return 0;
    const PinyinRun& run = *std::prev(next);
    char32_t offset = codePoint - run.first;
    if (offset >= run.letters.size()) return 0;
    char letter = run.letters[offset];
    return letter == ' ' ? 0 : letter;
}

std::string_view PinyinReading(char32_t codePoint) {
    auto next = std::upper_bound(std::begin(kReadingRuns), std::end(kReadingRuns), codePoint,
                                 [](char32_t cp, const ReadingRun& run) { return cp < run.first; });
    if (next == std::begin(kReadingRuns)) return {};
    const ReadingRun& run = *std::prev(next);
    const char32_t offset = codePoint - run.first;
    if (offset >= run.count) return {};
    return kSyllables[kSyllableOf[run.offset + offset]];
}

namespace {

/// `utf8` with ASCII kept and lower-cased, each Chinese character replaced by what
/// `chinese` gives for it, and anything else dropped.
template <typename Chinese>
std::string spell(std::string_view utf8, Chinese chinese) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                               : static_cast<char>(c));
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        std::size_t length = decodeUtf8(utf8.substr(i), codePoint);
        if (length == 0) {
            // Drop just the bad byte: what follows may still be good text.
            ++i;
            continue;
        }
        chinese(codePoint, out);
        i += length;
    }
    return out;
}

}  // namespace

std::string PinyinInitials(std::string_view utf8) {
    return spell(utf8, [](char32_t codePoint, std::string& out) {
        if (char letter = PinyinInitial(codePoint)) out.push_back(letter);
    });
}

std::string PinyinSpelling(std::string_view utf8) {
    return spell(utf8, [](char32_t codePoint, std::string& out) { out += PinyinReading(codePoint); });
}

}  // namespace qmr
