// The project file, history rules and the project folder's listing.
#include "project/Project.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "project/Breakpoints.h"
#include "project/History.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "platform/Ini.h"
#include "project/SampleCopy.h"
#include "settings/ProgramSettings.h"

namespace qmr {

std::string projectFilePath(const std::string& folder) { return folder + "/" + kProjectFileName; }

ProjectType projectTypeFromText(std::string_view text) {
    // A decimal number of up to nine digits: "01" names a game too.
    if (text.empty() || text.size() >= 10 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return ProjectType::None;
    // The check above keeps the text to at most nine decimal digits, so stoi cannot throw or
    // overflow; leading zeros are dropped, so "002" is 2, a library, and "0" or "3" give None.
    const int number = std::stoi(std::string(text));
    return number == 1 ? ProjectType::Game : number == 2 ? ProjectType::Library : ProjectType::None;
}

// The enum's values are the numbers the file holds, so None gives "0".
std::string projectTypeText(ProjectType type) { return std::to_string(static_cast<int>(type)); }

void readProjectFile(const std::string& folder, ProjectInfo& info) {
    const std::string file = projectFilePath(folder);
    info.folder = folder;
    info.name = readIni(file, kConfigSection, project_key::Name);
    info.type = projectTypeFromText(readIni(file, kConfigSection, project_key::Type));
    // A missing or empty "入口文件" leaves folder + "/", a path that names the folder itself.
    info.entryPath = folder + "/" + readIni(file, kConfigSection, project_key::Entry);
}

std::string notAProjectFolder(const std::string& folder) {
    const std::string file = projectFilePath(folder);
    const std::string lead = "该目录不是工程目录（";
    // Absence is checked first, so a missing file is reported as missing and not as a failed read.
    if (!pathExists(file)) return lead + "没有 " + kProjectFileName + "）：" + folder;
    if (std::string reason; !readFileBytes(file, &reason))
        return lead + "无法读取 " + file + "：" + reason + "）：" + folder;
    // One key with a value is enough for the folder to count as a project.
    for (const char* key : {project_key::Name, project_key::Type, project_key::Entry})
        if (!readIni(file, kConfigSection, key).empty()) return {};
    return lead + kProjectFileName + " 不是工程文件）：" + folder;
}

std::string entryFileProblem(const std::string& entryPath) {
    const std::string refusal = readRefusalOf(entryPath);
    if (refusal.empty()) return {};
    if (!pathExists(entryPath)) return "入口文件 " + entryPath + " 不存在，请检查！";
    return "入口文件 " + entryPath + " 无法读取（" + refusal + "），请检查！";
}

std::string removeFromHistory(std::string_view history, const std::string& folder) {
    std::string value(history);
    if (!fitsHistory(folder)) return value;  // never added, and its "$" would cut other entries
    const std::string needle = folder + "$";
    // The search goes on from the place of the erase, so back-to-back copies such as "a$a$" are
    // all removed.
    for (std::size_t at = value.find(needle); at != std::string::npos; at = value.find(needle, at))
        value.erase(at, needle.size());
    return value;
}

HistoryUpdate AddToHistory(std::string_view history, const std::string& folder) {
    if (!fitsHistory(folder)) return {std::string(history), splitHistory(history)};
    // An empty folder skips removal: its needle "$" would erase every separator in the history.
    std::string rest = folder.empty() ? std::string(history) : removeFromHistory(history, folder);
    std::vector<std::string> entries = splitHistory(rest);
    // Dropping the third entry leaves at most two old ones behind the new folder: "a$b$c$" opened
    // with "d" gives "d$a$b$".
    if (entries.size() == 3) entries.pop_back();
    HistoryUpdate update;
    update.value = folder + "$";
    update.entries.push_back(folder);
    for (const std::string& e : entries) {
        update.value += e + "$";
        update.entries.push_back(e);
    }
    return update;
}

namespace {

/// Names in `folder` of files (`wantFolders` false) or folders, sorted; false when unreadable.
bool listNames(const std::string& folder, bool wantFolders, std::vector<std::string>& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // stat follows links, so a link to a folder is listed as a folder; an entry stat cannot
        // reach, such as a broken link, is left out.
        if (::stat((folder + "/" + name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode) == wantFolders) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace

ProjectListing listProjectFolder(const std::string& folder) {
    ProjectListing listing;
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // An unreadable folder gives an empty listing with readable still false.
    if (!listNames(base, false, listing.files)) return listing;
    listing.readable = true;
    std::erase(listing.files, std::string(kSampleMarkerName));
    std::vector<std::string> folders;
    // A subfolder that cannot be read still appears, with no files.
    listNames(base, true, folders);
    std::erase(folders, std::string(kProjectStateFolder));
    for (const std::string& name : folders) {
        ProjectListing::Folder f{name, {}, name != kPublishFolderName};
        listNames(base + "/" + name, false, f.files);
        listing.folders.push_back(std::move(f));
    }
    return listing;
}

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

/// Bytes of `part` that are valid UTF-8 kept, each other byte shown as U+FFFD.
std::string replaceInvalidUtf8(std::string_view part) {
    std::string out;
    std::size_t i = 0;
    while (i < part.size()) {
        const auto lead = static_cast<unsigned char>(part[i]);
        // A continuation byte (0x80 to 0xBF) as lead gets length 0 and is replaced. A sequence cut
        // off by the end of the part is replaced byte by byte: a trailing "\xE4\xBD" becomes two
        // U+FFFD.
        const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (len != 0 && i + len <= part.size() && isValidUtf8(part.substr(i, len))) {
            out.append(part.substr(i, len));
            i += len;
        } else {
            out.append(kReplacement);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string displayName(std::string_view bytes) {
    std::string out;
    for (std::size_t from = 0;;) {
        const std::size_t slash = bytes.find('/', from);
        const std::string_view part = bytes.substr(from, slash == std::string_view::npos ? std::string_view::npos
                                                                                          : slash - from);
        // Each part between slashes is judged on its own, so a path whose folders mix UTF-8 and
        // GBK names still reads right.
        if (isValidUtf8(part)) out.append(part);
        else if (isValidGbk(part)) out += gbkToUtf8(part);
        else out += replaceInvalidUtf8(part);
        if (slash == std::string_view::npos) return out;
        out += '/';
        from = slash + 1;
    }
}

std::string unshowableScriptReason(std::string_view bytes) {
    // Only the first byte is tested, as the engine's loader tests it.
    if (!bytes.empty() && bytes.front() == '\x1b') return "是预编译的字节码";
    if (bytes.find('\0') != std::string_view::npos) return "含有零字节";
    return {};
}

bool opensAsPage(std::string_view path) {
    // The match is a plain substring, so "a.lua.bak" and "x.lua/readme" open as pages.
    if (path.find(".lua") != std::string_view::npos) return true;
    return path.find(".txt") != std::string_view::npos && path.find(".bak") == std::string_view::npos;
}

int autosaveIntervalMs(std::int64_t minutes) {
    if (minutes <= 0) return 0;
    constexpr int kLongest = std::numeric_limits<int>::max();
    // kLongest / 60000 is 35791, so 35791 minutes is the last exact period and 35792 or more gives
    // the longest.
    if (minutes > kLongest / 60000) return kLongest;
    return static_cast<int>(minutes * 60000);
}

bool isLuaFileName(std::string_view path) {
    // A name that is only ".lua", bare or after a slash, is not a script.
    if (path.size() <= 4 || path[path.size() - 5] == '/') return false;
    std::string tail(path.substr(path.size() - 4));
    // Only ASCII letters are lowered, enough for ".LUA" or ".Lua".
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".lua";
}

std::string withScriptExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot that starts the name marks a hidden file, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return path + ".lua";
    // A name ending in a dot is completed: "a/b." becomes "a/b.lua".
    return dot + 1 == path.size() ? path + "lua" : path;
}

}  // namespace qmr
