// Completion lists and the dependency list of loaded libraries.
#include "library/CompletionLists.h"

#include "library/LibraryFile.h"
#include "platform/Pinyin.h"
#include "script/DialectKeywords.h"
#include "script/ScriptText.h"

namespace qmr {

const std::string& keywordTable() {
    static const std::string table = [] {
        std::string text;
        for (const DialectKeyword& keyword : kDialectKeywords) {
            if (keyword.abbreviation.empty()) continue;
            if (!text.empty()) text += "\r\n";
            text += std::string(keyword.abbreviation) + "★" + std::string(keyword.word);
        }
        return text;
    }();
    return table;
}

std::string completionLine(std::string_view word) {
    return PinyinInitials(word) + "★" + std::string(word) + "\r\n";
}

const std::string& CompletionLists::list(int number) const {
    static const std::string none;
    return number >= 1 && number <= static_cast<int>(lists.size()) ? lists[static_cast<std::size_t>(number - 1)]
                                                                    : none;
}

int CompletionLists::numberOfType(std::string_view name) const {
    for (std::size_t i = 0; i < typeNames.size(); ++i)
        if (!name.empty() && typeNames[i] == name) return static_cast<int>(i + 1);
    return 0;
}

void addLibraryToCompletion(CompletionLists& lists, const LibraryFile& library) {
    std::string classNames;
    for (const LibraryGroup& group : library.classGroups) {
        std::string members;
        for (const LibraryCommand* member : library.commandsOf(group)) members = completionLine(member->name) + members;
        lists.lists.push_back(members);
        lists.typeNames.push_back(group.name);
        classNames = completionLine(group.name) + classNames;
    }
    std::string global;
    for (const LibraryGroup& group : library.methodGroups)
        for (const LibraryCommand* method : library.commandsOf(group)) global = completionLine(method->name) + global;
    lists.lists.push_back(global);
    lists.typeNames.emplace_back();
    lists.G = static_cast<int>(lists.lists.size());
    for (std::string& list : lists.lists) list = std::string(trimSpaces(list));
    lists.lists.back() += keywordTable() + classNames;
}

std::string dependencyList(const std::vector<std::string>& loadedPaths) {
    std::string list;
    for (const std::string& path : loadedPaths) list = fileNameOf(path) + "$" + list;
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
