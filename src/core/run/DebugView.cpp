// What the workstation's debugger sends and shows.
#include "run/DebugView.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "shared/Files.h"

namespace qmr {

// Disabled breakpoints are dropped; each kept one goes out marked enabled, with its path, line,
// hit count and condition.
std::vector<DebugBreakpoint> debugBreakpoints(const std::vector<Breakpoint>& breakpoints) {
    std::vector<DebugBreakpoint> out;
    for (const Breakpoint& b : breakpoints)
        if (b.enabled) out.push_back({b.path, b.line, true, b.hitCount, b.condition});
    return out;
}

// Unbreaks come first in the result, then Breaks. Example: sent a.lua:3 and a.lua:7 (condition x),
// wanted a.lua:7 (condition y) gives Unbreak a.lua:3, then Break a.lua:7 with condition y.
std::vector<DebugRequest> breakpointRequests(const std::vector<DebugBreakpoint>& sent,
                                             const std::vector<DebugBreakpoint>& wanted) {
    // Unbreak matching goes by place only, while the Break pass below compares whole breakpoints
    // with ==, so a changed hit count or condition is sent again.
    auto samePlace = [](const DebugBreakpoint& a, const DebugBreakpoint& b) {
        return a.path == b.path && a.line == b.line;
    };
    std::vector<DebugRequest> requests;
    for (const DebugBreakpoint& old : sent)
        if (std::none_of(wanted.begin(), wanted.end(), [&](const DebugBreakpoint& w) { return samePlace(w, old); })) {
            DebugRequest request{DebugRequest::Kind::Unbreak};
            request.breakpoint = old;
            requests.push_back(request);
        }
    // A Break at a place already set replaces the one there: a changed condition needs no Unbreak.
    for (const DebugBreakpoint& w : wanted)
        if (std::find(sent.begin(), sent.end(), w) == sent.end()) {
            DebugRequest request{DebugRequest::Kind::Break};
            request.breakpoint = w;
            requests.push_back(request);
        }
    return requests;
}

// Both '/' and '\' count as separators, and a path with neither is shown whole, so
// "scripts\Game.lua" at 12 names "Game.lua".
std::string stoppedText(const std::string& path, int line) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return "已停在 " + name + " 第 " + std::to_string(line) + " 行";
}

std::string watchFilePath(const std::string& projectFolder) {
    return projectFolder + "/" + kProjectStateFolder + "/" + kWatchFileName;
}

std::vector<std::string> readWatches(const std::string& projectFolder) {
    std::vector<std::string> watches;
    const auto bytes = readFileBytes(watchFilePath(projectFolder));
    if (!bytes) return watches;
    std::size_t from = 0;
    // Looping while from <= size also reads text after the last newline. Example: "a\r\n\nb\n"
    // gives "a", "", "b" and "", of which only "a" and "b" are kept.
    while (from <= bytes->size()) {
        std::size_t end = bytes->find('\n', from);
        if (end == std::string::npos) end = bytes->size();
        std::string line = bytes->substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines of only spaces or tabs are skipped, but kept lines are not trimmed.
        if (line.find_first_not_of(" \t") != std::string::npos) watches.push_back(line);
        from = end + 1;
    }
    return watches;
}

bool writeWatches(const std::string& projectFolder, const std::vector<std::string>& watches, std::string* error) {
    const std::string path = watchFilePath(projectFolder);
    if (watches.empty()) {
        // A file already gone (ENOENT) counts as success, so clearing an empty list twice
        // succeeds.
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        if (error) *error = systemErrorText(errno);
        return false;
    }
    std::string text;
    for (const std::string& w : watches) {
        // One expression a line: a line break inside one would split it on reading.
        std::string line = w;
        // Example: "a\r\nb" becomes "a b".
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::erase(line, '\r');
        text += line + "\n";
    }
    // createFolders gives a nonzero failure code, which systemErrorText turns into the reason.
    if (const int failure = createFolders(folderOf(path)); failure != 0) {
        if (error) *error = systemErrorText(failure);
        return false;
    }
    return writeFileAtomic(path, text, error);
}

}  // namespace qmr
