// The history of opened projects kept under "历史" in "Config.ini".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// The entries of a history value: split at "$" into at most three; text after the
/// third "$" is dropped, a trailing empty part is not an entry, an empty part
/// between two "$" is one.
std::vector<std::string> splitHistory(std::string_view value);

/// True when `folder` can stand in the history value: a "$" would split it into two
/// entries, and a line break or another control character (below 0x20, and 0x7F) would
/// break the line of "Config.ini". Such folders still open; they are only not remembered.
bool fitsHistory(std::string_view folder);

}  // namespace qmr
