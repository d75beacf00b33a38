// The names under which require finds a project's script: read by the check, the runner and the engine.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace qmr {

/// The names under which `require` may ask for the checked script at `path` of
/// `projectFolder`, as `ScanRequires` finds it: its path relative to the folder
/// without ".lua", with its folders written as "/" and as dots.
inline std::vector<std::string> requireNamesOf(const std::string& projectFolder, const std::string& path) {
    std::string relative = path;
    if (relative.starts_with(projectFolder + "/")) relative.erase(0, projectFolder.size() + 1);
    if (relative.ends_with(".lua")) relative.resize(relative.size() - 4);
    std::vector<std::string> names{relative};
    std::string dotted = relative;
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    if (dotted != relative) names.push_back(dotted);
    return names;
}

}  // namespace qmr
