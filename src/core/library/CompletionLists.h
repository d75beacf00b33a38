// What loaded libraries give the completion lists, and the dependency list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/CompletionLists.h"

namespace qmr {

struct LibraryFile;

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
