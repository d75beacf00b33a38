// The published game's desktop entry.
#include "publish/DesktopEntry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "shared/Files.h"

namespace qmr {

namespace fs = std::filesystem;

namespace {

/// How an Exec line written by `desktopEntryText` starts.
constexpr std::string_view kExecStart = "Exec=sh -c ";

/// A desktop entry's value: a line break or a backslash would end or change it.
std::string desktopValue(const std::string& text) {
    std::string value;
    for (char c : text) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\r') value += "\\r";
        else if (c == '\t') value += "\\t";
        else value += c;
    }
    return value;
}

/// `text` as one single-quoted shell word.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/// The Exec line that starts the "Run" beside the entry, `folder`'s when nothing tells where the entry is.
std::string execLine(const std::string& folder) {
    const std::string script =
        "k=$1; [ -n \"$k\" ] || { [ \"$GIO_LAUNCHED_DESKTOP_FILE_PID\" = $$ ] && k=$GIO_LAUNCHED_DESKTOP_FILE; }; "
        "if [ -n \"$k\" ]; then d=$(dirname \"$k\"); else d=" + shellQuoted(folder) + "; fi; "
        "[ -x \"$d/" + kPublishedRunnerName + "\" ] && exec \"$d/" + kPublishedRunnerName + "\"; "
        "m=\"找不到游戏程序 $d/" + kPublishedRunnerName + "：游戏目录已被移动、改名或删除。请打开游戏目录，直接运行其中的 " + kPublishedRunnerName + "。\"; "
        "notify-send -i dialog-error \"$m\" 2>/dev/null; echo \"$m\" >&2; exit 1";
    // Inside a quoted argument of Exec, '"', '`', '$' and '\\' are escaped by a backslash.
    std::string argument = "\"";
    for (char c : script) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
        argument += c;
    }
    argument += '"';
    return std::string(kExecStart) + desktopValue(argument) + " sh %k";
}

std::string iconLine(const std::string& folder) { return "Icon=" + desktopValue(folder + "/" + kPublishedIconName); }

}  // namespace

std::string desktopEntryText(const std::string& name, const std::string& folder) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + desktopValue(name) + "\n" +
           execLine(folder) + "\n" +
           iconLine(folder) + "\n"
           "Terminal=false\n"
           "Categories=Game;\n";
}

std::optional<std::string> entryForFolder(std::string_view text, const std::string& folder) {
    if (!text.starts_with("[Desktop Entry]\n")) return std::nullopt;
    const std::string exec = execLine(folder), icon = iconLine(folder);
    std::string out;
    bool ours = false, changed = false, inEntry = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.starts_with("[")) inEntry = line == "[Desktop Entry]";
        std::string kept(line);
        if (inEntry && line.starts_with(kExecStart)) {
            ours = true;
            kept = exec;
        } else if (inEntry && line.starts_with("Icon=")) {
            kept = icon;
        }
        changed = changed || kept != line;
        out += kept + (end == std::string_view::npos ? "" : "\n");
    }
    if (!ours || !changed) return std::nullopt;
    return out;
}

int refreshDesktopEntries(const std::string& folder) {
    // A folder the player may not write keeps its entries: the game starts all the same.
    if (::access(folder.c_str(), W_OK) != 0) return 0;
    std::error_code ec;
    std::vector<std::string> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".desktop" && it->symlink_status(ec).type() == fs::file_type::regular)
            entries.push_back(it->path().string());
    int rewritten = 0;
    for (const std::string& entry : entries) {
        const auto text = readFileBytes(entry);
        if (!text) continue;
        const auto fresh = entryForFolder(*text, folder);
        if (fresh && writeFileAtomic(entry, *fresh)) ++rewritten;
    }
    return rewritten;
}

}  // namespace qmr
