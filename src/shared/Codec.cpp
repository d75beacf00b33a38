// The one place that converts between encodings; nothing else calls iconv.
#include "shared/Codec.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace qmr {
namespace {

// glibc's CP936 is Windows' code page 936 (GBK plus the euro sign at 0x80).
constexpr const char* kGbkName = "CP936";

/// One UTF-8 to GBK converter per thread: opening one costs far more than a
/// short conversion, and a save converts every run between stand-ins.
iconv_t utf8ToGbkConverter() {
    struct Converter {
        iconv_t cd = iconv_open(kGbkName, "UTF-8");
        ~Converter() {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Converter converter;
    return converter.cd;
}

/// Converts UTF-8 to GBK with iconv, replacing what cannot be converted: an
/// invalid or unmappable character is skipped and `replacement` written.
std::string convertToGbk(std::string_view input, std::string_view replacement, bool* exact) {
    if (exact) *exact = true;
    std::string out;
    if (input.empty()) return out;
    iconv_t cd = utf8ToGbkConverter();
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (exact) *exact = false;
        return std::string(input);
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(input.size() * 3 / 2 + 8);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ (invalid or unmappable) or EINVAL (truncated at the end).
        if (exact) *exact = false;
        out.append(replacement);
        // Skip one whole UTF-8 character so it gives one replacement.
        auto lead = static_cast<unsigned char>(*in);
        size_t len = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        size_t skip = 1;
        while (skip < len && skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
            ++skip;
        if (skip > inLeft) skip = inLeft;
        in += skip;
        inLeft -= skip;
    }
    // Flush any shift state (none for these encodings, but iconv asks for it).
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    return out;
}

/// Code page 936 decoded through iconv into a table, so that reading a script
/// costs a lookup per character instead of an iconv call per buffer. A row (one
/// lead byte) is decoded when a text first uses it: a short file needs a few rows,
/// and a program that starts to read one file does not wait for all 126.
class GbkTable {
public:
    static constexpr int kLeadFirst = 0x81, kLeadCount = 0xFE - 0x81 + 1;
    static constexpr int kTrailFirst = 0x40, kTrailCount = 0xFE - 0x40 + 1;
    char16_t single80 = 0;  // the euro sign, where the code page has it

    GbkTable() : cd_(iconv_open("UTF-16LE", kGbkName)), back_(iconv_open(kGbkName, "UTF-16LE")) {
        const char euro = static_cast<char>(0x80);
        single80 = decode(&euro, 1);
    }
    ~GbkTable() {
        if (cd_ != kNoConverter) iconv_close(cd_);
        if (back_ != kNoConverter) iconv_close(back_);
    }

    /// The character of the two bytes, or 0.
    char16_t pair(unsigned char lead, unsigned char trail) const {
        if (lead < kLeadFirst || lead > 0xFE || trail < kTrailFirst || trail > 0xFE) return 0;
        const int row = lead - kLeadFirst;
        if (!filled_[row].load(std::memory_order_acquire)) fillRow(row);
        return pairs_[row * kTrailCount + (trail - kTrailFirst)];
    }

private:
    static inline const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

    void fillRow(int row) const {
        std::lock_guard lock(fill_);
        if (filled_[row].load(std::memory_order_relaxed)) return;
        for (int trail = 0; trail < kTrailCount; ++trail) {
            if (kTrailFirst + trail == 0x7F) continue;
            const char pair[2] = {static_cast<char>(kLeadFirst + row), static_cast<char>(kTrailFirst + trail)};
            pairs_[row * kTrailCount + trail] = decode(pair, 2);
        }
        filled_[row].store(true, std::memory_order_release);
    }

    /// The character of one code (one or two bytes), or 0.
    char16_t decode(const char* bytes, size_t length) const {
        if (cd_ == kNoConverter) return 0;
        char in[2] = {bytes[0], length > 1 ? bytes[1] : '\0'};
        char out[8];
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = length, outLeft = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
            outPtr - out != 2)
            return 0;
        const auto cp = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                              (static_cast<unsigned char>(out[1]) << 8));
        // A character counts only when it is written back as the same bytes
        // and is not one of the stand-ins; anything else is kept byte by byte.
        if (cp >= kStandInBase + 0x80 && cp <= kStandInBase + 0xFF) return 0;
        if (back_ != kNoConverter) {
            char again[8];
            char* from = out;
            char* to = again;
            size_t fromLeft = 2, toLeft = sizeof again;
            iconv(back_, nullptr, nullptr, nullptr, nullptr);
            if (iconv(back_, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1) ||
                static_cast<size_t>(to - again) != length || std::memcmp(again, bytes, length) != 0)
                return 0;
        }
        return cp;
    }

    iconv_t cd_;
    iconv_t back_;
    mutable std::mutex fill_;  // one row filled at a time: the converters are shared
    mutable std::atomic<bool> filled_[kLeadCount] = {};
    mutable char16_t pairs_[kLeadCount * kTrailCount] = {};  // 0: not a character
};

const GbkTable& gbkTable() {
    static const GbkTable table;
    return table;
}

/// Appends the stand-in of byte `b` (0x80-0xFF): U+EF00 + b in UTF-8.
inline void appendStandIn(std::string& out, unsigned char b) {
    const char32_t cp = kStandInBase + b;
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

/// The byte of the stand-in at `p` (three bytes available), or -1.
inline int standInAt(const unsigned char* p) {
    if (p[0] != 0xEE || (p[1] != 0xBE && p[1] != 0xBF) || (p[2] & 0xC0) != 0x80) return -1;
    return 0x80 | ((p[1] & 1) << 6) | (p[2] & 0x3F);
}

/// True when `text` may hold a stand-in (or a real U+EF80-U+EFFF).
inline bool mayHoldStandIns(std::string_view text) {
    return std::memchr(text.data(), 0xEE, text.size()) != nullptr;
}

/// UTF-8 bytes as text: valid characters are kept, every other byte (and each
/// byte of a real U+EF80-U+EFFF) becomes a stand-in.
std::string utf8WithStandIns(std::string_view bytes, std::size_t& standIns) {
    standIns = 0;
    std::string out;
    out.reserve(bytes.size() + 16);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len != 0 && i + len <= n && isValidUtf8(bytes.substr(i, len)) && !(len == 3 && standInAt(p + i) >= 0)) {
            out.append(bytes.substr(i, len));
            i += len;
            continue;
        }
        const std::size_t take = len == 3 && i + 3 <= n && standInAt(p + i) >= 0 ? 3 : 1;
        for (std::size_t k = 0; k < take; ++k) appendStandIn(out, p[i + k]);
        standIns += take;
        i += take;
    }
    return out;
}

/// Text back to UTF-8 bytes: stand-ins become their bytes.
std::string utf8WithoutStandIns(std::string_view text) {
    if (!mayHoldStandIns(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const int b = i + 3 <= text.size() ? standInAt(p + i) : -1;
        if (b >= 0) {
            out.push_back(static_cast<char>(b));
            i += 3;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

/// How many common Chinese characters (U+4E00-U+9FA5) a UTF-8 text holds.
std::size_t commonChineseInUtf8(std::string_view text) {
    std::size_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        if (p[i] < 0xE4 || p[i] > 0xE9) continue;
        const char32_t cp = ((p[i] & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
        if (cp >= 0x4E00 && cp <= 0x9FA5) ++count;
    }
    return count;
}

/// How many pairs of GB2312's Chinese characters (lead 0xB0-0xF7, trail 0xA1-0xFE)
/// the bytes hold when read as GBK.
std::size_t commonChineseInGbk(std::string_view bytes) {
    std::size_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        if (p[i] < 0x81 || p[i] == 0xFF || i + 1 >= bytes.size()) {
            ++i;
            continue;
        }
        if (p[i] >= 0xB0 && p[i] <= 0xF7 && p[i + 1] >= 0xA1 && p[i + 1] <= 0xFE) ++count;
        i += p[i + 1] >= 0x40 ? 2 : 1;
    }
    return count;
}

bool hasNonAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80) return true;
    return false;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string utf8ToLatin1(std::string_view utf8, bool* exact) {
    if (exact) *exact = true;
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (c >= 0xC2 && c <= 0xC3 && i + 1 < utf8.size()) {
            auto c2 = static_cast<unsigned char>(utf8[i + 1]);
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (c2 & 0x3F)));
            i += 2;
            continue;
        }
        if (exact) *exact = false;
        out.push_back('?');
        i += (c < 0xC0) ? 1 : len;
    }
    return out;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk, bool* exact, std::size_t* standIns) {
    if (exact) *exact = true;
    if (standIns) *standIns = 0;
    if (!hasNonAscii(gbk)) return std::string(gbk);
    std::size_t bad = 0;
    const GbkTable& table = gbkTable();
    const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t n = gbk.size();
    // Two bytes of GBK give at most three of UTF-8; only stray bytes (three each,
    // as stand-ins) need more, and the buffer grows for them.
    std::string out(n + n / 2 + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    auto* end = o + out.size();
    bool allExact = true;
    for (std::size_t i = 0; i < n;) {
        if (end - o < 3) {
            const std::size_t used = static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out.data()));
            out.resize(out.size() * 2);
            o = reinterpret_cast<unsigned char*>(out.data()) + used;
            end = reinterpret_cast<unsigned char*>(out.data()) + out.size();
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            *o++ = c;
            ++i;
            continue;
        }
        char16_t cp = 0;
        std::size_t used = 1;
        if (c == 0x80) {
            cp = table.single80;
        } else if (i + 1 < n) {
            cp = table.pair(c, p[i + 1]);
            used = 2;
        }
        if (cp == 0) {
            // Not a character: the lead byte's stand-in, and go on after it only,
            // so a following ASCII byte is not swallowed.
            allExact = false;
            ++bad;
            cp = static_cast<char16_t>(kStandInBase + c);
            used = 1;
        }
        if (cp < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (cp >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xE0 | (cp >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        }
        i += used;
    }
    out.resize(static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out.data())));
    if (exact) *exact = allExact;
    if (standIns) *standIns = bad;
    return out;
}

std::string utf8ToGbk(std::string_view utf8, bool* exact) {
    if (!hasNonAscii(utf8)) {
        if (exact) *exact = true;
        return std::string(utf8);
    }
    if (!mayHoldStandIns(utf8)) return convertToGbk(utf8, "?", exact);
    // Runs of text between stand-ins convert as usual; each stand-in is its byte.
    std::string out;
    bool allExact = true;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t runStart = 0;
    auto flush = [&](std::size_t end) {
        bool runExact = true;
        out += convertToGbk(utf8.substr(runStart, end - runStart), "?", &runExact);
        allExact = allExact && runExact;
    };
    for (std::size_t i = 0; i + 3 <= utf8.size();) {
        const int b = standInAt(p + i);
        if (b < 0) {
            ++i;
            continue;
        }
        flush(i);
        out.push_back(static_cast<char>(b));
        i += 3;
        runStart = i;
    }
    flush(utf8.size());
    if (exact) *exact = allExact;
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            // After an ASCII byte, runs of ASCII go eight bytes at a time.
            ++i;
            for (std::uint64_t word; i + 8 <= n; i += 8) {
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ull) break;
            }
        } else if (c >= 0xE1 && c <= 0xEC) {
            // The common case for Chinese text, with no special second byte.
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return false;
            i += 3;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return false;
            // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
            if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] > 0x9F)) return false;
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (i + 3 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80 ||
                (p[i + 3] & 0xC0) != 0x80)
                return false;
            // Nothing below U+10000 or above U+10FFFF.
            if ((c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] > 0x8F)) return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool isValidGbk(std::string_view bytes) {
    bool exact = false;
    gbkToUtf8(bytes, &exact);
    return exact;
}

DecodedText decodeText(std::string_view bytes) {
    std::size_t bad = 0;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        std::string_view rest = bytes.substr(3);
        if (isValidUtf8(rest) && !mayHoldStandIns(rest)) return {std::string(rest), TextEncoding::Utf8Bom};
        std::string text = utf8WithStandIns(rest, bad);
        return {std::move(text), TextEncoding::Utf8Bom, bad};
    }
    if (!hasNonAscii(bytes)) return {std::string(bytes), TextEncoding::Gbk};
    if (isValidUtf8(bytes)) {
        if (!mayHoldStandIns(bytes)) return {std::string(bytes), TextEncoding::Utf8};
        std::string text = utf8WithStandIns(bytes, bad);
        return {std::move(text), TextEncoding::Utf8, bad};
    }
    std::size_t gbkBad = 0;
    std::string gbkText = gbkToUtf8(bytes, nullptr, &gbkBad);
    if (gbkBad == 0) return {std::move(gbkText), TextEncoding::Gbk};
    // Neither reads the whole file: UTF-8 misread as GBK often passes for GBK,
    // so what decides is which reading gives more common Chinese characters for
    // fewer bad bytes (GBK, the files' own encoding, on a tie).
    std::string utf8Text = utf8WithStandIns(bytes, bad);
    auto score = [](std::size_t common, std::size_t badBytes) {
        return static_cast<long long>(common) - 3 * static_cast<long long>(badBytes);
    };
    if (score(commonChineseInUtf8(utf8Text), bad) > score(commonChineseInGbk(bytes), gbkBad))
        return {std::move(utf8Text), TextEncoding::Utf8, bad};
    return {std::move(gbkText), TextEncoding::Gbk, gbkBad};
}

std::string decodeAs(std::string_view bytes, TextEncoding encoding, bool* exact) {
    switch (encoding) {
        case TextEncoding::Gbk:
            return gbkToUtf8(bytes, exact);
        case TextEncoding::Utf8Bom:
            if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
            [[fallthrough]];
        case TextEncoding::Utf8: {
            std::size_t bad = 0;
            std::string text = utf8WithStandIns(bytes, bad);
            if (exact) *exact = bad == 0;
            return text;
        }
        case TextEncoding::Latin1:
            if (exact) *exact = true;
            return latin1ToUtf8(bytes);
    }
    return std::string(bytes);
}

std::string encodeText(std::string_view utf8, TextEncoding encoding, bool* exact) {
    switch (encoding) {
        case TextEncoding::Gbk:
            return utf8ToGbk(utf8, exact);
        case TextEncoding::Utf8:
            if (exact) *exact = true;
            return utf8WithoutStandIns(utf8);
        case TextEncoding::Utf8Bom:
            if (exact) *exact = true;
            return "\xEF\xBB\xBF" + utf8WithoutStandIns(utf8);
        case TextEncoding::Latin1:
            return utf8ToLatin1(utf8, exact);
    }
    return std::string(utf8);
}

std::size_t gbkLength(std::string_view utf8) {
    if (!hasNonAscii(utf8)) return utf8.size();
    return utf8ToGbk(utf8).size();
}

std::string gbkPrefix(std::string_view utf8, std::size_t maxBytes) {
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        len = std::min(len, utf8.size() - i);
        const std::size_t width = gbkLength(utf8.substr(i, len));
        if (bytes + width > maxBytes) break;
        bytes += width;
        i += len;
    }
    return std::string(utf8.substr(0, i));
}

}  // namespace qmr
