// A project's breakpoints and their file "<project>/.quillmoor/断点".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// The folder of the program's own files inside a project folder.
inline constexpr const char* kProjectStateFolder = ".quillmoor";
/// The breakpoint file's name inside that folder.
inline constexpr const char* kBreakpointFileName = "断点";

/// One breakpoint.
struct Breakpoint {
    std::string path;  ///< relative to the project folder, with "/" between its parts ("子目录/工具.lua")
    int line = 1;      ///< from 1
    bool enabled = true;
    int hitCount = 0;        ///< stop at this hit and after; 0: at every hit
    std::string condition;   ///< a dialect expression; "": none
    bool operator==(const Breakpoint&) const = default;
};

/// Where a breakpoint's line went after an edit: `to` 0 when its line was deleted.
struct LineMove {
    int from = 0;
    int to = 0;
};

/// The breakpoints of the open project, kept sorted by path, then line; one per line.
class Breakpoints {
public:
    const std::vector<Breakpoint>& all() const { return list_; }
    bool empty() const { return list_.empty(); }
    /// The enabled ones, as a debug run uses them.
    std::vector<Breakpoint> enabled() const;
    /// The ones in the script `path`, by line.
    std::vector<Breakpoint> inFile(std::string_view path) const;
    /// The breakpoint at `line` of `path`, or nullptr.
    const Breakpoint* find(std::string_view path, int line) const;

    /// Sets a breakpoint at `line` of `path` (enabled, no condition) or removes the one
    /// there. True when one is set afterwards. A line below 1 or an empty path changes nothing (false).
    bool toggle(const std::string& path, int line);
    /// Adds `breakpoint`, replacing one at its place; false (nothing added) for a line below 1,
    /// a hit count below 0 or an empty path.
    bool add(Breakpoint breakpoint);
    /// Changes the breakpoint at `line` of `path`; false when there is none (or a negative count).
    bool setEnabled(std::string_view path, int line, bool enabled);
    bool setCondition(std::string_view path, int line, const std::string& condition);
    bool setHitCount(std::string_view path, int line, int hitCount);
    /// Removes the breakpoint at `line` of `path`; false when there is none.
    bool remove(std::string_view path, int line);
    void clear() { list_.clear(); }
    /// Replaces the breakpoints of `path` by `breakpoints` (whose paths are taken as `path`).
    void replaceFile(const std::string& path, std::vector<Breakpoint> breakpoints);

    /// An edit of `path`: `count` lines inserted before `line` (count > 0) move the
    /// breakpoints from `line` on down; `-count` lines deleted from `line` on (count < 0)
    /// remove the breakpoints on them and move those after them up.
    void shiftLines(std::string_view path, int line, int count);
    /// An edit of `path` as the editor saw its marks move: each breakpoint of `path` at a
    /// `from` line goes to its `to` line, or away for 0. Two arriving on one line keep the
    /// first in `moves`' order; breakpoints without a move stay.
    void moveLines(std::string_view path, const std::vector<LineMove>& moves);

private:
    void sort();
    std::vector<Breakpoint>::iterator at(std::string_view path, int line);

    std::vector<Breakpoint> list_;
};

/// "<folder>/.quillmoor/断点".
std::string breakpointFilePath(const std::string& projectFolder);

/// `path` relative to `projectFolder` with "/" between its parts, or "" when it does not
/// lie inside that folder. A trailing "/" of the folder is ignored.
std::string projectRelativePath(std::string_view projectFolder, std::string_view path);

/// The breakpoint file's text: one line each, "path TAB line TAB enabled(1/0) TAB hit
/// count TAB condition", the condition with TAB, line feed and backslash escaped as
/// "\t", "\n", "\\".
std::string formatBreakpoints(const Breakpoints& breakpoints);

/// The breakpoints of a file's text. A damaged line (too few fields, a number that is
/// none, a line below 1, an unknown escape) is skipped and counted in `skipped`.
Breakpoints parseBreakpoints(std::string_view text, int* skipped = nullptr);

/// Reads the project's breakpoint file; none (no file, unreadable) gives none, with the
/// reason in `error` for a file that is there but cannot be read.
Breakpoints readBreakpoints(const std::string& projectFolder, int* skipped = nullptr, std::string* error = nullptr);

/// Writes the project's breakpoint file atomically, making its folder first when
/// missing; nothing is written when the file already says the same, and no breakpoints
/// remove the file (the folder stays). False with the reason in `error`.
bool writeBreakpoints(const std::string& projectFolder, const Breakpoints& breakpoints, std::string* error = nullptr);

}  // namespace qmr
