// Whether the fonts of the machine can show the windows' texts, and what to say when not.
#pragma once

#include <string>

namespace qmr {

/// What the font system offers, as the windows' toolkit reports it.
struct FontFacts {
    /// The windows' default font draws letters: a real font stands behind it, not only
    /// the names a font configuration without fonts still lists ("Sans Serif").
    bool drawsLetters = false;
    int chineseFamilies = 0;  ///< font families that can write Simplified Chinese
};

/// The warning for fonts that would leave the windows' texts as boxes: none at all, or
/// none that can show Chinese. "" when the texts can be shown.
std::string fontWarning(const FontFacts& facts);

}  // namespace qmr
