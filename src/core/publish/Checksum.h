// The CRC-32 that the published game's parts carry to show damage (zlib's, as gzip and PNG use).
#pragma once

#include <cstdint>
#include <string_view>

namespace qmr {

/// The CRC-32 of `bytes`, continued from `crc` (the CRC-32 of the bytes before them; 0 to
/// start), so a checksum over pieces equals the one over the pieces joined.
std::uint32_t crc32Of(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace qmr
