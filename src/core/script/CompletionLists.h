// The completion lists: one list per class, and the global lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// The dialect's keywords as completion lines (abbreviation "★" word), 24 rows
/// ended by CR LF except the last.
const std::string& keywordTable();

/// A completion line: `PinyinInitials`(word) + "★" + word + CR LF.
std::string completionLine(std::string_view word);

/// List texts counted from 1, the type name of each (a class name; "" for the
/// global lists), and G, the number of the latest global list (0 before any library).
struct CompletionLists {
    std::vector<std::string> lists;
    std::vector<std::string> typeNames;
    int G = 0;

    /// List `number` (from 1), or "" when there is none.
    const std::string& list(int number) const;
    /// The number of the first list whose type name is `name`, or 0.
    int numberOfType(std::string_view name) const;
};

}  // namespace qmr
