// Little-endian numbers in byte strings, as the resource layouts, ELF files and library
// files store them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qmr::le {

/// Appends `v` as 2 bytes, low byte first.
inline void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

/// Appends `v` as 4 bytes, low byte first.
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

/// Overwrites the 2 bytes at `at` with `v`; `at + 2` must lie within `out`.
inline void set16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

/// The 2 bytes at `at`; `at + 2` must lie within `s`.
inline std::uint16_t get16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      static_cast<unsigned char>(s[at + 1]) << 8);
}

/// The 4 bytes at `at`; `at + 4` must lie within `s`.
inline std::uint32_t get32(std::string_view s, std::size_t at) {
    return get16(s, at) | static_cast<std::uint32_t>(get16(s, at + 2)) << 16;
}

/// The 8 bytes at `at`; `at + 8` must lie within `s`.
inline std::uint64_t get64(std::string_view s, std::size_t at) {
    return get32(s, at) | static_cast<std::uint64_t>(get32(s, at + 4)) << 32;
}

/// Appends zero bytes up to a multiple of 4.
inline void padTo4(std::string& out) {
    while (out.size() % 4) out += '\0';
}

/// `n` rounded up to a multiple of 4.
inline std::size_t alignedTo4(std::size_t n) { return (n + 3) / 4 * 4; }

}  // namespace qmr::le
