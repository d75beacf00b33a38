// Converting scripts between plain Lua and the dialect, keyword by keyword on the shared scanner.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// Which way a script is converted.
enum class ConvertDirection { ToDialect, ToLua };

/// A name renamed because it is a keyword on the other side ("如果" -> "如果_").
struct RenamedName {
    std::string from, to;
};

/// What converting a script gives.
struct ConvertResult {
    bool ok = false;
    std::string text;                  ///< the converted text (ok)
    std::vector<RenamedName> renamed;  ///< names renamed because they are keywords on the other side
    int faultLine = 0;                 ///< 1-based line of the fault (not ok)
    std::string message;               ///< a Chinese message naming the fault (not ok)
};

/// Converts a UTF-8 script to the dialect (Lua's keywords become the dialect's words, "end"
/// -> "结束") or to plain Lua (the dialect's words become Lua's). Only keywords outside
/// strings and comments change; every other byte stays. Going to the dialect, a name that is
/// one of the dialect's words (a field or variable called "如果") is renamed everywhere in
/// the file to the word with "_" appended (more when that is taken) and listed in `renamed`;
/// going to Lua nothing needs renaming, since Lua's own keywords stay keywords in the
/// dialect and are kept as they are. A binary chunk (starting with ESC) is returned as it
/// is. Not ok, with the line, for a text that does not scan: a quoted string cut off by a
/// line break or by the end of the text, or an unfinished long string or long comment.
ConvertResult convertScript(std::string_view utf8Text, ConvertDirection direction);

}  // namespace qmr
