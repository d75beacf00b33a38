// A colour written as the dialect expression the standard library understands.
#pragma once

#include <string>
#include <vector>

namespace qmr {

struct LibraryFile;

/// One named colour constant of a library: "颜色_暗岩蓝" and its colour number.
struct NamedColour {
    std::string name;
    int value = 0;
};

/// The prefix of the standard library's colour constants.
inline constexpr const char* kColourConstantPrefix = "颜色_";

/// The colour constants `library` declares ("--*2*颜色_…*number"), in declaration order.
/// Constants whose value is not a whole number within 32 bits are left out.
std::vector<NamedColour> colourConstantsOf(const LibraryFile& library);

/// The code for the colour number `colour` (signed 32-bit ARGB, alpha in the top byte):
/// the name of the first constant in `names` with exactly that number (alpha included),
/// else "取颜色(alpha, red, green, blue)" in the library's argument order.
std::string colourCode(int colour, const std::vector<NamedColour>& names);

}  // namespace qmr
