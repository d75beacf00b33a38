// Renaming files by replacing text in their paths, and replacing text in the files of a folder tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

class RegExp;

/// `text` with every occurrence of `from` replaced by `to`, left to right, matching
/// case exactly; `text` itself when `from` is empty.
std::string replaceEveryText(std::string_view text, std::string_view from, std::string_view to);

/// What renaming a list of paths did.
struct RenameCounts {
    int renamed = 0;
    int failed = 0;     ///< missing file, taken name, missing target folder, no permission
    int unchanged = 0;  ///< the text to replace is not in the path
};

/// Renames each of `paths`, in order, to the path with every `from` replaced by `to`
/// (`replaceEveryText`), so a folder part that holds the text moves the file; an existing
/// file is never replaced (`renameNoReplace`). A failed rename is counted and the next
/// path is tried.
RenameCounts renameByReplacing(const std::vector<std::string>& paths, const std::string& from, const std::string& to);

/// The status line for `counts`: "已更名 2 个文件，1 个失败" and the unchanged ones when there are any.
std::string renameSummary(const RenameCounts& counts);

/// The folder of a text replace as typed: "/" added when it is not empty and does not end with one.
std::string replaceFolder(const std::string& typed);

/// The regular files (symbolic links to them included) directly in `folder` (a path
/// ending with "/", or "" for the current folder) whose names match the wildcard
/// `pattern` ("*.txt"; case exact), as full paths sorted by name. Empty when the
/// folder cannot be read or the pattern is empty.
std::vector<std::string> matchingFiles(const std::string& folder, const std::string& pattern);

/// The folders of a text replace in the order they are processed: the chosen one
/// first; with sub-folders, then a stack walk — the last folder taken off the stack
/// gives its sub-folders in name order, each processed and pushed in turn — so every
/// folder below is visited once, a parent before its children. Symbolic links to
/// folders are not followed, so a link loop cannot make the walk endless.
class FolderWalk {
public:
    /// `folder` as `replaceFolder` gives it.
    FolderWalk(std::string folder, bool subFolders);
    /// The next folder (ending with "/" unless it is the current folder, ""), or
    /// nullopt when every folder has been given.
    std::optional<std::string> next();

private:
    std::string root_;
    bool subFolders_;
    bool started_ = false;
    std::vector<std::string> stack_;
    std::vector<std::string> pending_;  ///< sub-folders found and not given yet, last first
};

/// What replacing in one file did.
enum class ReplaceOutcome {
    NoMatch,      ///< nothing matched: the file is untouched and has no backup
    Rewritten,    ///< the replaced text was written (after the backup, when asked)
    Unreadable,   ///< the file could not be read
    ZeroByte,     ///< the file holds a zero byte (it is not text): left alone
    BackupTaken,  ///< its ".bak" name is taken: left alone, the earlier backup kept
    Unwritable,   ///< the backup or the write failed: the file is as it was
};

/// Replaces every match of `regex` in the file at `path` by `replacement` (with `$1`
/// and the other replacement rules of `RegExp`). The file is read by the text read
/// rule and written back by `writeFileAtomic` in the encoding it was read in, not yet
/// flushed to the disk: call `syncWrittenFiles` once done with the folder. So a
/// read-only file is refused (`Unwritable`, "文件是只读的", without a backup) and a
/// symbolic link stays a link whose target gets the new text. With `backup` a copy of
/// the old bytes is first made as `path` + ".bak" (beside the name as given, with the
/// file's permission bits), never replacing anything that stands there; when the write
/// then fails that copy is removed again. `error`, when given, receives the reason of an
/// `Unreadable` or `Unwritable` outcome.
ReplaceOutcome replaceInFile(const std::string& path, const RegExp& regex, std::string_view replacement, bool backup,
                             std::string* error = nullptr);

/// Why a file with `outcome` was left alone although the pattern matched in it, for the list
/// shown after a run: `error` as `replaceInFile` gave it ("文件是只读的"), "备份文件(.bak)已存在"
/// or "含零字节(非文本)". "" for `NoMatch` and `Rewritten`.
std::string leftAloneReason(ReplaceOutcome outcome, const std::string& error);

/// Tally of a text replace run.
struct ReplaceCounts {
    int rewritten = 0;
    int backupTaken = 0;
    int zeroByte = 0;
    int failed = 0;  ///< unreadable or unwritable
    void add(ReplaceOutcome outcome);
    /// True when some matching file was not rewritten for a reason the user should hear.
    bool anyLeftAlone() const { return backupTaken + zeroByte + failed > 0; }
};

/// The status line after a run: how many files were rewritten and, for each reason,
/// how many were left alone.
std::string replaceSummary(const ReplaceCounts& counts);

}  // namespace qmr
