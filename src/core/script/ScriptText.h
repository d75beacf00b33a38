// What a script's text goes through on its way to the file.
#pragma once

#include <string>
#include <string_view>

namespace qmr {

/// The full-width punctuation that the dialect cannot read, turned into ASCII as a
/// script is written: ＋ － ＝ “ ” （ ） become + - = " " ( ) outside strings and
/// comments (as the editor shows them); inside those the user meant the characters.
/// Other text (the full-width digit １ among it) stays.
std::string cleanPunctuation(std::string_view text);

/// `text` without the ASCII spaces at both ends.
std::string_view trimSpaces(std::string_view text);

/// The file name of a path: the text after its last "/" ("" for "" or a path ending in "/").
std::string fileNameOf(std::string_view path);

}  // namespace qmr
