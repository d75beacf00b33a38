// The completion lists that loaded libraries feed: one list per class, and a global list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qmr {

struct LibraryFile;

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

/// Adds a loaded library: a list per class group (its members, the last first),
/// then a new global list with the methods (the last first), the keyword table and
/// the class names (the last first). Spaces around every list are trimmed.
void addLibraryToCompletion(CompletionLists& lists, const LibraryFile& library);

/// The dependency list for libraries loaded in this order: each file name and "$",
/// the last loaded first, then the `missing` names (listed but not found) in their order.
std::string dependencyList(const std::vector<std::string>& loadedPaths,
                           const std::vector<std::string>& missing = {});

/// The dependency list without `fileName` (compared without regard to letter case).
std::string removeDependency(std::string_view list, std::string_view fileName);

}  // namespace qmr
