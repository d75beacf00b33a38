// What a script's text goes through on its way to the file.
#pragma once

#include <string>
#include <string_view>

namespace qmr {

/// The full-width punctuation that the dialect cannot read, turned into ASCII as a
/// script is written: ＋ － ＝ “ ” （ ） become + - = " " ( ). Inside strings the user
/// meant those characters, and they stay: in the strings and comments that Lua reads
/// (`print("他说“你好”")` is written as it is) and in a string that a full-width quote
/// opens in code (`x = “结果－1”` is written `x = "结果－1"`), which ends where Lua ends
/// the string once its quote is ASCII, or at a full-width quote before. Other text (the
/// full-width digit １ among it) stays.
std::string cleanPunctuation(std::string_view text);

/// `text` without the ASCII spaces at both ends.
std::string_view trimSpaces(std::string_view text);

/// The file name of a path: the text after its last "/" ("" for "" or a path ending in "/").
std::string fileNameOf(std::string_view path);

}  // namespace qmr
