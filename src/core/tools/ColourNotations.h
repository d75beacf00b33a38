// A colour written out in the seven notations of the colour picker, and its bars.
#pragma once

#include <cstdint>
#include <string>

namespace qmr {

/// A colour value: red in bits 0-7, green in 8-15, blue in 16-23, the top byte 0.
using PickedColour = std::uint32_t;

/// The colour value of `red`, `green` and `blue`, each taken as its low byte.
constexpr PickedColour pickedColour(int red, int green, int blue) {
    return static_cast<PickedColour>(red & 0xFF) | static_cast<PickedColour>(green & 0xFF) << 8 |
           static_cast<PickedColour>(blue & 0xFF) << 16;
}

/// The components of a colour value, each 0 to 255 (the top byte ignored).
struct ColourComponents {
    int red, green, blue;
};
constexpr ColourComponents componentsOf(PickedColour colour) {
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

/// The texts shown for one colour.
struct ColourNotations {
    std::string rgb;        ///< "255,0,0"
    std::string decimal;    ///< the value, blue x 65536 + green x 256 + red: "255"
    std::string hex;        ///< "0x" and blue, green, red in two upper-case digits: "0x0000FF"
    std::string web;        ///< "#" and red, green, blue: "#FF0000"
    std::string delphi;     ///< "$00" and blue, green, red: "$000000FF"
    std::string argb;       ///< "255," and the rgb text: "255,255,0,0"
    std::string argbValue;  ///< the signed 32-bit colour number of alpha 255: "-65536"
};

/// Every notation of `colour` (its top byte ignored).
ColourNotations colourNotations(PickedColour colour);

/// The width of a bar's fill for a component of 0 to 255: a third, rounded down (0 to 85).
constexpr int barFillWidth(int component) { return component / 3; }

/// Usable mouse positions across a bar, whose fill starts one pixel in.
inline constexpr int kBarFirstX = 1;
inline constexpr int kBarLastX = 86;

/// The component a bar gives at mouse position `x`: 3 x (x - 1), with `x` kept between
/// `kBarFirstX` and `kBarLastX` as the confined cursor keeps it, so 0 to 255.
constexpr int barComponent(int x) {
    return 3 * ((x < kBarFirstX ? kBarFirstX : x > kBarLastX ? kBarLastX : x) - 1);
}

/// The colour whose components are 255 less those of `colour`.
constexpr PickedColour invertedColour(PickedColour colour) {
    const ColourComponents c = componentsOf(colour);
    return pickedColour(255 - c.red, 255 - c.green, 255 - c.blue);
}

}  // namespace qmr
