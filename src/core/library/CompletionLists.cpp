// What loaded libraries give the completion lists, and the dependency list.
#include "library/CompletionLists.h"

#include "library/LibraryFile.h"
#include "platform/Pinyin.h"
#include "script/ScriptText.h"
#include "shared/DialectKeywords.h"

namespace qmr {

namespace {

/// The completion lines of `commands`, the last first.
std::string linesLastFirst(const std::vector<const LibraryCommand*>& commands) {
    std::string lines;
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) lines += completionLine((*it)->name);
    return lines;
}

}  // namespace

void addLibraryToCompletion(CompletionLists& lists, const LibraryFile& library) {
    // Lists are built by appending in reverse rather than by putting each line in
    // front, which would copy the list once per line.
    const std::size_t first = lists.lists.size();
    std::vector<std::string_view> classNames;
    for (const LibraryGroup& group : library.classGroups) {
        lists.lists.push_back(linesLastFirst(library.commandsOf(group)));
        lists.typeNames.push_back(group.name);
        classNames.push_back(group.name);
    }
    std::string methods;
    for (auto group = library.methodGroups.rbegin(); group != library.methodGroups.rend(); ++group)
        methods += linesLastFirst(library.commandsOf(*group));
    lists.lists.push_back(std::move(methods));
    lists.typeNames.emplace_back();
    lists.G = static_cast<int>(lists.lists.size());
    // Earlier lists were trimmed when they were added, and what follows their trim
    // neither starts nor ends with a space.
    for (std::size_t i = first; i < lists.lists.size(); ++i) {
        std::string& list = lists.lists[i];
        const std::string_view trimmed = trimSpaces(list);
        if (trimmed.size() != list.size()) list = std::string(trimmed);
    }
    std::string& global = lists.lists.back();
    global += keywordTable();
    for (auto name = classNames.rbegin(); name != classNames.rend(); ++name) global += completionLine(*name);
}

std::string dependencyList(const std::vector<std::string>& loadedPaths, const std::vector<std::string>& missing) {
    std::string list;
    for (auto path = loadedPaths.rbegin(); path != loadedPaths.rend(); ++path) list += fileNameOf(*path) + "$";
    for (const std::string& name : missing) list += name + "$";
    return list;
}

std::string removeDependency(std::string_view list, std::string_view fileName) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string target = lower(fileName);
    std::string out;
    bool removed = false;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('$', start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view name = list.substr(start, end - start);
        if (!removed && lower(name) == target) {
            removed = true;
        } else if (!name.empty()) {
            out += std::string(name) + "$";
        }
        start = end + 1;
    }
    return out;
}

}  // namespace qmr
