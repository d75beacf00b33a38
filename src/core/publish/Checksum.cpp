// CRC-32 over byte strings of any size.
#include "publish/Checksum.h"

#include <zlib.h>

#include <algorithm>

namespace qmr {

std::uint32_t crc32Of(std::string_view bytes, std::uint32_t crc) {
    uLong value = crc;
    // zlib takes sizes as uInt; feed the bytes in pieces that fit.
    while (!bytes.empty()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size(), std::size_t{1} << 30);
        value = crc32(value, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
        bytes.remove_prefix(piece);
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace qmr
