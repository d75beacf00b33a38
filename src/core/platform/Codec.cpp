// The one place that converts between encodings; nothing else calls iconv.
#include "platform/Codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace qmr {
namespace {

// glibc's CP936 is Windows' code page 936 (GBK plus the euro sign at 0x80).
constexpr const char* kGbkName = "CP936";

/// Converts with iconv, replacing what cannot be converted: an invalid or
/// unmappable input sequence is skipped by `skip(in)` bytes and `replacement` written.
std::string convert(std::string_view input, const char* from, const char* to,
                    std::string_view replacement, bool utf8Input, bool* exact) {
    // `exact` starts true and is cleared by any replacement, or when no converter can be opened.
    if (exact) *exact = true;
    std::string out;
    if (input.empty()) return out;
    iconv_t cd = iconv_open(to, from);
    // Without a converter the input comes back unconverted, marked inexact.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (exact) *exact = false;
        return std::string(input);
    }
    out.reserve(input.size() * 3 / 2 + 8);
    // iconv takes a non-const input pointer and advances it and `inLeft` past what it consumed.
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        // Output is produced in 4096-byte chunks. Whatever iconv wrote is kept even when it stops
        // on an error.
        size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (rc != static_cast<size_t>(-1)) continue;
        // E2BIG only means the chunk filled up, so the loop continues with an empty buffer.
        if (errno == E2BIG) continue;
        // EILSEQ (invalid or unmappable) or EINVAL (truncated at the end).
        if (exact) *exact = false;
        out.append(replacement);
        size_t skip = 1;
        if (utf8Input) {
            // Skip one whole character so a multi-byte character gives one replacement.
            auto lead = static_cast<unsigned char>(*in);
            // The lead byte gives the sequence length, but skipping stops at the first
            // non-continuation byte. For E4 B8 41 two bytes are skipped and the "A" is still
            // converted.
            size_t len = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            skip = 1;
            while (skip < len && skip < inLeft &&
                   (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                ++skip;
        }
        // Keeps the skip within the remaining input.
        if (skip > inLeft) skip = inLeft;
        in += skip;
        inLeft -= skip;
    }
    // Flush any shift state (none for these encodings, but iconv asks for it).
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    // A null input asks iconv to write any pending shift sequence before closing.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    iconv_close(cd);
    return out;
}

bool hasNonAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80) return true;
    return false;
}

// Each byte is its own code point: 0xE9 becomes C3 A9. Every input therefore gives valid UTF-8.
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
        // Only lead bytes C2 and C3 encode U+0080 to U+00FF. For example, C3 A9 gives ((3 & 3) <<
        // 6) | 0x29 = 0xE9.
        if (c >= 0xC2 && c <= 0xC3 && i + 1 < utf8.size()) {
            auto c2 = static_cast<unsigned char>(utf8[i + 1]);
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (c2 & 0x3F)));
            i += 2;
            continue;
        }
        if (exact) *exact = false;
        out.push_back('?');
        // Any other character becomes one "?", skipping the length its lead byte claims. A stray
        // continuation byte is skipped alone.
        i += (c < 0xC0) ? 1 : len;
    }
    return out;
}

}  // namespace

// Input that is pure ASCII is returned as is, without calling iconv. Unconvertible GBK bytes
// become U+FFFD.
std::string gbkToUtf8(std::string_view gbk, bool* exact) {
    if (!hasNonAscii(gbk)) {
        if (exact) *exact = true;
        return std::string(gbk);
    }
    return convert(gbk, kGbkName, "UTF-8", "\xEF\xBF\xBD", false, exact);
}

// Each UTF-8 character with no GBK form becomes one "?".
std::string utf8ToGbk(std::string_view utf8, bool* exact) {
    if (!hasNonAscii(utf8)) {
        if (exact) *exact = true;
        return std::string(utf8);
    }
    return convert(utf8, "UTF-8", kGbkName, "?", true, exact);
}

// Rejects the lead bytes C0, C1 and F5 to FF, truncated sequences, overlong three- and four-byte
// forms, values past U+10FFFF and surrogates. ED A0 80 decodes to 0xD800 and fails.
bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Runs a full conversion and keeps only whether it was exact.
bool isValidGbk(std::string_view bytes) {
    bool exact = false;
    gbkToUtf8(bytes, &exact);
    return exact;
}

// Tries, in order: a BOM followed by valid UTF-8; pure ASCII, reported as Gbk; valid UTF-8; exact
// GBK. Anything else falls to Latin1, which cannot fail, so the text is always valid UTF-8. A BOM
// before invalid bytes is decoded as Latin1 together with the rest.
DecodedText decodeText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        std::string_view rest = bytes.substr(3);
        if (isValidUtf8(rest)) return {std::string(rest), TextEncoding::Utf8Bom};
        return {latin1ToUtf8(bytes), TextEncoding::Latin1};
    }
    if (!hasNonAscii(bytes)) return {std::string(bytes), TextEncoding::Gbk};
    if (isValidUtf8(bytes)) return {std::string(bytes), TextEncoding::Utf8};
    bool exact = false;
    std::string text = gbkToUtf8(bytes, &exact);
    if (exact) return {std::move(text), TextEncoding::Gbk};
    return {latin1ToUtf8(bytes), TextEncoding::Latin1};
}

// Text declared as UTF-8 is returned unchanged even when invalid; only `exact` reports this.
std::string decodeAs(std::string_view bytes, TextEncoding encoding, bool* exact) {
    switch (encoding) {
        case TextEncoding::Gbk:
            return gbkToUtf8(bytes, exact);
        case TextEncoding::Utf8Bom:
            if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
            [[fallthrough]];
        case TextEncoding::Utf8:
            if (exact) *exact = isValidUtf8(bytes);
            return std::string(bytes);
        case TextEncoding::Latin1:
            if (exact) *exact = true;
            return latin1ToUtf8(bytes);
    }
    // Reached only for a value outside the enumerators.
    return std::string(bytes);
}

std::string encodeText(std::string_view utf8, TextEncoding encoding, bool* exact) {
    switch (encoding) {
        case TextEncoding::Gbk:
            return utf8ToGbk(utf8, exact);
        case TextEncoding::Utf8:
            if (exact) *exact = true;
            return std::string(utf8);
        case TextEncoding::Utf8Bom:
            if (exact) *exact = true;
            return "\xEF\xBB\xBF" + std::string(utf8);
        case TextEncoding::Latin1:
            return utf8ToLatin1(utf8, exact);
    }
    return std::string(utf8);
}

// Counts the bytes after conversion, with each unconvertible character counted as one "?" byte.
std::size_t gbkLength(std::string_view utf8) {
    if (!hasNonAscii(utf8)) return utf8.size();
    return utf8ToGbk(utf8).size();
}

}  // namespace qmr
