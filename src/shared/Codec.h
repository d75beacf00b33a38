// Text encodings at the file boundary: GBK on disk, UTF-8 in memory.
#pragma once

#include <string>
#include <string_view>

namespace qmr {

/// How a file's bytes were read, so that they can be written back the same way.
enum class TextEncoding {
    Gbk,      ///< the Chinese ANSI code page (936); pure ASCII files count as GBK
    Utf8,     ///< valid UTF-8 with non-ASCII bytes, no byte-order mark
    Utf8Bom,  ///< UTF-8 that began with a byte-order mark
    Latin1,   ///< neither UTF-8 nor GBK: each byte kept as one character, losslessly
};

/// A decoded file: its text in UTF-8, the encoding it was read in, and how many
/// of its bytes were neither (each kept as a stand-in, see `kStandInBase`).
struct DecodedText {
    std::string text;
    TextEncoding encoding = TextEncoding::Gbk;
    std::size_t standIns = 0;
};

/// A byte B (0x80-0xFF) that is not part of a character of the file's encoding is
/// kept in the text as the private-use character U+EF00 + B, its stand-in, and
/// written back as that same byte: one bad byte leaves the rest of the text
/// readable and nothing changes on save. A real U+EF80-U+EFFF in a file is
/// itself kept as the stand-ins of its bytes.
inline constexpr char32_t kStandInBase = 0xEF00;

/// Converts GBK bytes to UTF-8; bytes that are not GBK become stand-ins.
/// `exact` (when given) tells whether every byte converted; `standIns` (when
/// given) receives the number of stand-ins.
std::string gbkToUtf8(std::string_view gbk, bool* exact = nullptr, std::size_t* standIns = nullptr);

/// Converts UTF-8 text to GBK. Stand-ins become their bytes; characters GBK
/// cannot hold (and invalid UTF-8) become "?"; `exact` (when given) tells
/// whether every character converted.
std::string utf8ToGbk(std::string_view utf8, bool* exact = nullptr);

/// True when `bytes` are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

/// True when `bytes` are a well-formed GBK byte sequence.
bool isValidGbk(std::string_view bytes);

/// The read rule for every text file: a UTF-8 byte-order mark or valid UTF-8 with
/// non-ASCII bytes is UTF-8; otherwise GBK when the bytes are valid GBK; otherwise
/// whichever of GBK and UTF-8 leaves fewer bytes undecoded (GBK on a tie), with
/// stand-ins for those bytes, so nothing is lost.
DecodedText decodeText(std::string_view bytes);

/// Decodes `bytes` as `encoding` (a UTF-8 byte-order mark, when present, is dropped;
/// invalid bytes become stand-ins); `exact` (when given) tells whether every byte
/// was valid in that encoding.
std::string decodeAs(std::string_view bytes, TextEncoding encoding, bool* exact = nullptr);

/// Turns UTF-8 text back into the bytes of `encoding`, the inverse of `decodeText`
/// for text that was not edited: stand-ins become their bytes again. Characters
/// the encoding cannot hold become "?";
/// `exact` (when given) tells whether every character converted.
std::string encodeText(std::string_view utf8, TextEncoding encoding, bool* exact = nullptr);

/// Number of bytes `utf8` takes in GBK (characters GBK cannot hold count as one byte, "?").
std::size_t gbkLength(std::string_view utf8);

/// The longest start of `utf8` that takes at most `maxBytes` bytes in GBK, cut
/// between characters, never inside one ("中文字" with 5 bytes gives "中文").
std::string gbkPrefix(std::string_view utf8, std::size_t maxBytes);

}  // namespace qmr
