// A colour written as the dialect expression the standard library understands.
#include "tools/ColourCode.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "library/LibraryFile.h"
#include "shared/Colour.h"

namespace qmr {

// Walks the constant names and their values as parallel lists, stopping at the shorter one. A name
// must start with the prefix and have at least one character after it.
std::vector<NamedColour> colourConstantsOf(const LibraryFile& library) {
    std::vector<NamedColour> names;
    const std::string_view prefix = kColourConstantPrefix;
    for (std::size_t i = 0; i < library.constants.size() && i < library.constantValues.size(); ++i) {
        const std::string& name = library.constants[i];
        if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
        std::string_view text = library.constantValues[i];
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
        long long value = 0;
        // The whole trimmed text must parse as a number. A leading space or a trailing letter
        // makes the constant skipped, not an error.
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (failure != std::errc() || end != text.data() + text.size()) continue;
        // Colour numbers are signed 32-bit; an unsigned spelling of one is the same colour.
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
            continue;
        // The cast through uint32_t wraps an unsigned spelling onto the signed one. 4294901760
        // (0xFFFF0000) becomes -65536, the same number as the signed spelling.
        names.push_back({name, static_cast<int>(static_cast<std::uint32_t>(value))});
    }
    return names;
}

// This is a linear scan. The first match wins, so when two constants share a value, declaration
// order decides.
std::string colourCode(int colour, const std::vector<NamedColour>& names) {
    for (const NamedColour& named : names)
        if (named.value == colour) return named.name;
    // When no constant matches, the colour is written out from its four parts.
    const ColourParts p = colourParts(colour);
    return "取颜色(" + std::to_string(p.alpha) + ", " + std::to_string(p.red) + ", " + std::to_string(p.green) + ", " +
           std::to_string(p.blue) + ")";
}

}  // namespace qmr
