// The engine's colour numbers: signed 32-bit ARGB, alpha in the top byte.
#pragma once

#include <cstdint>

namespace qmr {

/// The colour number of alpha, red, green and blue, each taken modulo 256;
/// argb(255, 255, 255, 255) is -1.
constexpr int argb(int alpha, int red, int green, int blue) {
    return static_cast<int>((static_cast<std::uint32_t>(alpha & 0xFF) << 24) |
                            (static_cast<std::uint32_t>(red & 0xFF) << 16) |
                            (static_cast<std::uint32_t>(green & 0xFF) << 8) |
                            static_cast<std::uint32_t>(blue & 0xFF));
}

/// The four parts of a colour number.
struct ColourParts {
    int alpha, red, green, blue;
};

/// The inverse of argb: the parts of `colour`, each 0 to 255.
constexpr ColourParts colourParts(int colour) {
    const auto value = static_cast<std::uint32_t>(colour);
    return {static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
            static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)};
}

static_assert(argb(255, 72, 61, 139) == -12042869);
static_assert(colourParts(-12042869).blue == 139 && colourParts(-1).alpha == 255);

}  // namespace qmr
