// A project's breakpoints and their file.
#include "project/Breakpoints.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "shared/Files.h"

namespace qmr {

namespace {

// Byte order of the paths, then line. `add` keeps one breakpoint per path and line, so no two
// entries compare equal.
bool before(const Breakpoint& a, const Breakpoint& b) {
    return a.path != b.path ? a.path < b.path : a.line < b.line;
}

// Only tab, line feed and backslash are escaped, so a condition can never make a field separator
// or end the line.
std::string escapeField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

/// The text `escapeField` wrote, or false for a backslash that starts no escape.
bool unescapeField(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash as the last character escapes nothing, so the line counts as damaged.
        if (++i == text.size()) return false;
        switch (text[i]) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case '\\': out += '\\'; break;
            default: return false;
        }
    }
    return true;
}

bool parseNumber(std::string_view text, int& value) {
    if (text.empty()) return false;
    // from_chars takes a leading "-" but no "+" or spaces, and reports a value beyond int as out
    // of range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole field: for "12x" `end` stops at "x" and the field is
    // rejected.
    return error == std::errc() && end == text.data() + text.size();
}

/// One line of the file, or false when it is damaged.
bool parseLine(std::string_view line, Breakpoint& out) {
    std::vector<std::string_view> fields;
    // The condition is the last field and holds no raw tab: four tabs split the line.
    for (int i = 0; i < 4; ++i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return false;
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    // Everything after the fourth tab is the condition, still in its escaped form.
    fields.push_back(line);
    // An empty path is refused here as `add` refuses it; a NUL byte is refused too.
    if (fields[0].empty() || fields[0].find('\0') != std::string_view::npos) return false;
    out.path = std::string(fields[0]);
    if (!parseNumber(fields[1], out.line) || out.line < 1) return false;
    // Only exactly "0" or "1" is accepted.
    if (fields[2] != "0" && fields[2] != "1") return false;
    out.enabled = fields[2] == "1";
    if (!parseNumber(fields[3], out.hitCount) || out.hitCount < 0) return false;
    return unescapeField(fields[4], out.condition);
}

}  // namespace

std::vector<Breakpoint> Breakpoints::enabled() const {
    std::vector<Breakpoint> out;
    for (const Breakpoint& b : list_)
        if (b.enabled) out.push_back(b);
    return out;
}

std::vector<Breakpoint> Breakpoints::inFile(std::string_view path) const {
    std::vector<Breakpoint> out;
    for (const Breakpoint& b : list_)
        if (b.path == path) out.push_back(b);
    return out;
}

std::vector<Breakpoint>::iterator Breakpoints::at(std::string_view path, int line) {
    // A linear search for an exact path and line; end() when there is none.
    return std::find_if(list_.begin(), list_.end(), [&](const Breakpoint& b) { return b.path == path && b.line == line; });
}

const Breakpoint* Breakpoints::find(std::string_view path, int line) const {
    const auto it =
        std::find_if(list_.begin(), list_.end(), [&](const Breakpoint& b) { return b.path == path && b.line == line; });
    return it == list_.end() ? nullptr : &*it;
}

void Breakpoints::sort() { std::stable_sort(list_.begin(), list_.end(), before); }

bool Breakpoints::toggle(const std::string& path, int line) {
    if (path.empty() || line < 1) return false;
    // An existing breakpoint is removed, and false then reports that none is set now.
    if (remove(path, line)) return false;
    Breakpoint b;
    b.path = path;
    b.line = line;
    return add(std::move(b));
}

bool Breakpoints::add(Breakpoint breakpoint) {
    if (breakpoint.path.empty() || breakpoint.line < 1 || breakpoint.hitCount < 0) return false;
    // The replaced entry has the same path and line, so its place stays sorted and no sort is
    // needed.
    if (auto it = at(breakpoint.path, breakpoint.line); it != list_.end()) {
        *it = std::move(breakpoint);
        return true;
    }
    list_.push_back(std::move(breakpoint));
    // Sorting after each append keeps `list_` ordered by path and line.
    sort();
    return true;
}

bool Breakpoints::setEnabled(std::string_view path, int line, bool enabled) {
    auto it = at(path, line);
    if (it == list_.end()) return false;
    it->enabled = enabled;
    return true;
}

bool Breakpoints::setCondition(std::string_view path, int line, const std::string& condition) {
    auto it = at(path, line);
    if (it == list_.end()) return false;
    it->condition = condition;
    return true;
}

bool Breakpoints::setHitCount(std::string_view path, int line, int hitCount) {
    auto it = at(path, line);
    if (it == list_.end() || hitCount < 0) return false;
    it->hitCount = hitCount;
    return true;
}

bool Breakpoints::remove(std::string_view path, int line) {
    auto it = at(path, line);
    if (it == list_.end()) return false;
    list_.erase(it);
    return true;
}

void Breakpoints::replaceFile(const std::string& path, std::vector<Breakpoint> breakpoints) {
    // Every old breakpoint of `path` goes first. `add` then drops invalid entries without a word,
    // and a later entry for the same line replaces an earlier one.
    std::erase_if(list_, [&](const Breakpoint& b) { return b.path == path; });
    for (Breakpoint& b : breakpoints) {
        b.path = path;
        add(std::move(b));
    }
}

void Breakpoints::shiftLines(std::string_view path, int line, int count) {
    if (count == 0) return;
    std::erase_if(list_, [&](const Breakpoint& b) {
        return count < 0 && b.path == path && b.line >= line && b.line < line - count;
    });
    for (Breakpoint& b : list_)
        if (b.path == path && b.line >= line) b.line += count;
}

void Breakpoints::moveLines(std::string_view path, const std::vector<LineMove>& moves) {
    // Each breakpoint of `path` with the place of its move in `moves` (none: before all).
    std::vector<std::pair<std::size_t, Breakpoint>> mine;
    std::vector<Breakpoint> others;
    for (Breakpoint& b : list_) {
        if (b.path != path) {
            others.push_back(std::move(b));
            continue;
        }
        // Only the first move with a matching `from` is used.
        const auto it = std::find_if(moves.begin(), moves.end(), [&](const LineMove& m) { return m.from == b.line; });
        if (it == moves.end()) {
            // Key 0 puts breakpoints that stay ahead of every moved one, so they keep their line
            // when one arrives on it.
            mine.emplace_back(0, std::move(b));
        } else if (it->to >= 1) {
            b.line = it->to;
            mine.emplace_back(static_cast<std::size_t>(it - moves.begin()) + 1, std::move(b));
        }
    }
    // The sort is stable, so breakpoints with equal keys keep their order in `list_`.
    std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The other paths' breakpoints are taken back; the moved-from entries of `list_` are discarded
    // by this assignment.
    list_ = std::move(others);
    for (auto& [order, b] : mine)
        if (!find(b.path, b.line)) list_.push_back(std::move(b));
    sort();
}

std::string breakpointFilePath(const std::string& projectFolder) {
    std::string folder = projectFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/" + kProjectStateFolder + "/" + kBreakpointFileName;
}

std::string projectRelativePath(std::string_view projectFolder, std::string_view path) {
    while (projectFolder.size() > 1 && projectFolder.back() == '/') projectFolder.remove_suffix(1);
    // The path must be longer than the folder plus one slash and have a "/" right after it, so
    // "/proj2/a" is not inside "/proj" and neither are "/proj" or "/proj/" themselves.
    if (projectFolder.empty() || path.size() <= projectFolder.size() + 1 || !path.starts_with(projectFolder) ||
        path[projectFolder.size()] != '/')
        return {};
    std::string relative(path.substr(projectFolder.size() + 1));
    // "a//b" and "./" parts name the same file; ".." would leave the folder.
    std::string out;
    std::size_t start = 0;
    // Using "<=" also handles the part after the last slash, even an empty one: "a//./b/" gives
    // "a/b".
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string_view part(relative.data() + start, end - start);
        // Any ".." gives "", even one like "a/../b" that would stay inside the folder.
        if (part == "..") return {};
        if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + std::string(part);
        start = end + 1;
    }
    return out;
}

std::string formatBreakpoints(const Breakpoints& breakpoints) {
    std::string text;
    // `all()` is sorted, so the file lists the breakpoints by path, then line.
    for (const Breakpoint& b : breakpoints.all())
        text += b.path + "\t" + std::to_string(b.line) + "\t" + (b.enabled ? "1" : "0") + "\t" +
                std::to_string(b.hitCount) + "\t" + escapeField(b.condition) + "\n";
    return text;
}

Breakpoints parseBreakpoints(std::string_view text, int* skipped) {
    Breakpoints out;
    int bad = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no line feed is still read.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A file edited by hand on another system may end its lines with CR LF.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        Breakpoint b;
        // Through `add`, a later line for the same path and line replaces an earlier one.
        if (parseLine(line, b)) out.add(std::move(b));
        else ++bad;
    }
    if (skipped) *skipped = bad;
    return out;
}

Breakpoints readBreakpoints(const std::string& projectFolder, int* skipped, std::string* error) {
    if (skipped) *skipped = 0;
    const std::string path = breakpointFilePath(projectFolder);
    // A missing file is no error: `error` is left alone and `skipped` stays 0.
    if (!pathExists(path)) return {};
    const auto bytes = readFileBytes(path, error);
    if (!bytes) return {};
    return parseBreakpoints(*bytes, skipped);
}

bool writeBreakpoints(const std::string& projectFolder, const Breakpoints& breakpoints, std::string* error) {
    const std::string path = breakpointFilePath(projectFolder);
    if (breakpoints.empty()) {
        // ENOENT means there was no file to remove, which is the wanted state.
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        if (error) *error = systemErrorText(errno);
        return false;
    }
    const std::string text = formatBreakpoints(breakpoints);
    // An unchanged file is not rewritten; a file that cannot be read here is simply written.
    if (const auto now = readFileBytes(path); now && *now == text) return true;
    if (const int failure = createFolders(folderOf(path)); failure != 0) {
        if (error) *error = systemErrorText(failure);
        return false;
    }
    return writeFileAtomic(path, text, error);
}

}  // namespace qmr
