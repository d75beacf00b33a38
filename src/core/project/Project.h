// The project file "Project.qmp", the open project's record, and the history of projects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

inline constexpr const char* kProjectFileName = "Project.qmp";
/// The published game's folder inside the project folder.
inline constexpr const char* kPublishFolderName = "编译";

/// The keys of section "配置" in "Project.qmp".
namespace project_key {
inline constexpr const char* Name = "工程名称";
inline constexpr const char* Type = "工程类型";
inline constexpr const char* Entry = "入口文件";
inline constexpr const char* Libraries = "依赖库";
}  // namespace project_key

/// What a project makes; the values are the numbers "工程类型" holds.
enum class ProjectType { None = 0, Game = 1, Library = 2 };

/// The type "工程类型" `text` names: "1" a game, "2" a library, anything else None.
ProjectType projectTypeFromText(std::string_view text);

/// The number "工程类型" holds for `type`.
std::string projectTypeText(ProjectType type);

/// The open project; all texts "", the type None and the flags false while none is open.
struct ProjectInfo {
    std::string name;
    std::string folder;  ///< as chosen, without a trailing "/"
    ProjectType type = ProjectType::None;
    bool open = false;      ///< while a project is open
    std::string entryPath;  ///< folder + "/" + "入口文件"
    std::string outputFolder;
    bool modified = false;  ///< some page holds unsaved edits

    bool isOpen() const { return open; }
    void reset() { *this = ProjectInfo{}; }
};

/// `folder` + "/Project.qmp".
std::string projectFilePath(const std::string& folder);

/// Reads name, type and entry path of the project in `folder` into `info` (the
/// folder too); a missing file or key reads as "" (type None).
void readProjectFile(const std::string& folder, ProjectInfo& info);

/// Why `folder` (an existing folder) is not a project folder, as the message the
/// user reads, or "" when it is one. It is not one when "Project.qmp" is missing,
/// cannot be read (not a regular file, no permission: the reason is named) or is not
/// a project file. Only a file that gives none of "工程名称", "工程类型" and "入口文件"
/// a value in section "配置" counts as not a project file (a text that is not an INI
/// file at all, another program's INI file, an empty file): a file that names any one
/// of them is the user's project, however incomplete, and opens as far as it can.
std::string notAProjectFolder(const std::string& folder);

/// Why the project's entry file `entryPath` cannot be opened, as the message the user reads,
/// or "" when it is a readable regular file: "入口文件 <path> 不存在，请检查！" when nothing
/// stands there, else "入口文件 <path> 无法读取（<reason>），请检查！" (a folder, a FIFO, a
/// device, a file over 256 MiB).
std::string entryFileProblem(const std::string& entryPath);

/// "历史" after `folder` was opened: every `folder` + "$" removed, the rest split
/// into at most three entries of which two stay, `folder` in front. Also gives the
/// entries shown by the menu (folder first). A folder that does not `fitsHistory`
/// leaves the value as it is.
struct HistoryUpdate {
    std::string value;
    std::vector<std::string> entries;
};
HistoryUpdate AddToHistory(std::string_view history, const std::string& folder);

/// "历史" with every occurrence of `folder` + "$" removed (case-sensitive); unchanged
/// for a folder that does not `fitsHistory`.
std::string removeFromHistory(std::string_view history, const std::string& folder);

/// One level of a project folder as the file tree shows it: the files, then each
/// subfolder with its files. Sorted by name, since the file system's order is not stable.
/// The marker of a sample's copy (`kSampleMarkerName`) and the folder of the program's state of
/// the project (`kProjectStateFolder`) are the program's own and not listed.
/// Names are the bytes the folder listing gave (not necessarily UTF-8): a file is
/// reached by joining them, never by the text shown for them (see `displayName`).
struct ProjectListing {
    struct Folder {
        std::string name;
        std::vector<std::string> files;
        /// Shown open; the published game's folder ("编译"), seldom worked in, starts closed.
        bool expanded = true;
        bool operator==(const Folder&) const = default;
    };
    std::vector<std::string> files;
    std::vector<Folder> folders;
    bool readable = false;
    bool operator==(const ProjectListing&) const = default;
};
ProjectListing listProjectFolder(const std::string& folder);

/// The autosave period in milliseconds for "备份间隔" `minutes`: 0 (no autosave) for 0
/// or less; computed in 64 bits and held to the longest period a timer takes
/// (2^31 - 1 ms, about 24 days), so a large setting never wraps to a negative one.
int autosaveIntervalMs(std::int64_t minutes);

/// The path a new script is saved under: `path` with ".lua" appended when its file
/// name has no extension ("a/b" and "a/.b" get one, "a/b." is completed, "a/b.txt"
/// keeps its own).
std::string withScriptExtension(const std::string& path);

/// A file name or path as the user reads it, in UTF-8. Each part between "/" is kept
/// as it is when it is valid UTF-8, decoded when it is valid GBK (names written by a
/// Chinese Windows program), and otherwise shown with U+FFFD for each byte that is
/// neither. For showing only: the file is reached through the original bytes.
std::string displayName(std::string_view bytes);

/// Why a script's bytes cannot be shown and saved back as text, or "" when they can:
/// a zero byte (the editor's text would end there, so saving would cut the file) or a
/// precompiled chunk (it starts with ESC, which the engine's loader takes for bytecode).
std::string unshowableScriptReason(std::string_view bytes);

/// Whether `path`'s file name ends with ".lua", in any case: a script.
bool isLuaFileName(std::string_view path);

/// Whether a file of the tree opens as a page: its path contains ".lua", or
/// contains ".txt" and not ".bak" (case-sensitive, anywhere in the path).
bool opensAsPage(std::string_view path);

}  // namespace qmr
