// The ".qlb" container: a scrambled text, compressed, behind the "QMR" mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qmr {

/// The key of library files. Like the publishing key, it is part of the file
/// format: every ".qlb" ever written is scrambled with it, so it cannot change.
inline constexpr std::string_view kLibraryKey = "kwerb61904";
/// The key of the scripts appended to a published game.
inline constexpr std::string_view kPublishKey = "tulmop40972";

/// Largest payload a container holds: the reader treats a larger claim as damage and
/// the writer refuses to make one, so every container written can be read back.
inline constexpr std::uint32_t kMaxUnpackedLength = 64u << 20;

/// Largest library text, in GBK bytes: the payload less the scrambler's 8 leading bytes.
inline constexpr std::size_t kMaxLibraryTextBytes = kMaxUnpackedLength - 8;

/// Scrambles `data` with `key`: a check word, the masked seed bytes, then the payload
/// XORed with a key stream drawn from the millisecond tick count and a random m.
/// Empty data or an empty key gives empty bytes.
std::string Scramble(std::string_view data, std::string_view key);

/// `Scramble` with a given tick count and m (2..255), for reproducible output.
std::string scrambleWith(std::string_view data, std::string_view key, std::uint32_t tick,
                         std::uint8_t m);

/// Restores what `Scramble` made with the same key. Fewer than 9 bytes or an empty
/// key give empty bytes; a wrong key gives unreadable bytes of the same length.
std::string Unscramble(std::string_view data, std::string_view key);

/// Compresses `data` behind the "QMR" mark and its length. Empty data, and data longer
/// than `kMaxUnpackedLength`, give empty bytes.
std::string PackEntry(std::string_view data);

/// Restores what `PackEntry` made. A short file, a missing mark, a length past
/// `kMaxUnpackedLength` or beyond what the compressed bytes can hold, or a damaged
/// stream all give empty bytes.
std::string UnpackEntry(std::string_view data);

/// The library text held by the bytes of a ".qlb" file, in UTF-8: unpacked,
/// unscrambled with the library key, cut at the first zero byte, decoded from GBK
/// (or UTF-8 when it reads as such); always valid UTF-8. No bytes give "" (packing an
/// empty source writes an empty file). Damaged bytes give nullopt: no "QMR" mark, a
/// stream that does not decompress to its stated length, or too short a payload.
std::optional<std::string> libraryTextOf(std::string_view fileBytes);

/// `libraryTextOf`, with "" for damaged bytes.
std::string libraryTextFromBytes(std::string_view fileBytes);

/// `libraryTextFromBytes` of the file at `path`; "" when it cannot be read.
std::string ReadLibraryText(const std::string& path);

/// The bytes of a ".qlb" file for a library text in UTF-8 (stored as GBK). A text of
/// more than `kMaxLibraryTextBytes` GBK bytes, or one holding a zero byte (the file is
/// read back only up to it), gives empty bytes, and `error`, when given, receives a
/// message saying so (it is cleared otherwise).
std::string MakeLibraryBytes(std::string_view text, std::string* error = nullptr);

}  // namespace qmr
