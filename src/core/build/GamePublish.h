// Publishing a game: the folder "编译" in the project, holding "Run" with the game's
// libraries and scripts appended, the engine and the libraries it needs, the project's
// pictures, sounds and data, and a desktop entry with the game's icon.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "build/ProjectCheck.h"

namespace qmr {

struct LibraryFile;
struct SharedPatterns;

/// The published game's folder inside the project folder.
inline constexpr const char* kPublishFolderName = "编译";
/// The published runner as the program folder holds it, and as the game's folder does.
inline constexpr const char* kPublishedRunnerImage = "qmr-published-runner";
inline constexpr const char* kPublishedRunnerName = "Run";
/// The packer in the program folder, which makes "Run" smaller in place.
inline constexpr const char* kPackerName = "qmr-pack";
/// The engine's files in the program folder, copied beside "Run".
inline constexpr const char* kEngineFiles[] = {"libkel.so", "libkel2d.so"};
/// The game's icon beside "Run", which its desktop entry shows.
inline constexpr const char* kPublishedIconName = "Run.png";

/// The box shown when the packer is missing: the text, then the packer's name.
inline constexpr const char* kPackerMissingText = "编译组件丢失.请重新安装本软件..\r\n";

/// What a publish is about. Every path is absolute.
struct PublishRequest {
    std::string programFolder;  ///< ends with "/"
    std::string projectFolder;  ///< without a trailing "/"
    std::string projectName;    ///< the desktop entry's name for the game
    std::string entryPath;
    const std::vector<LibraryFile>* libraries = nullptr;  ///< in load order; null for none
};

enum class PublishResult {
    Done,           ///< the folder is complete and the completion line written
    PackerMissing,  ///< nothing was touched; the caller tells the user
    Failed,         ///< a kind-1 line said what failed; no completion line
};

/// Runs the packer at `packer` on `file`, from the packer's own folder, reading its
/// output in pieces while it runs and calling `pump` between reads (the workstation
/// handles its events there). False, with the packer's last output line or the reason
/// it could not run in `error`, when it did not end with status 0.
bool runPacker(const std::string& packer, const std::string& file, const std::function<void()>& pump,
               std::string* error = nullptr);

/// Every regular file in `projectFolder` and its sub-folders, relative to it with "/"
/// separators, in path order. Hidden entries, the top-level publish folder and linked
/// folders are passed over (linked files count). A folder that cannot be read gives none.
std::vector<std::string> projectFiles(const std::string& projectFolder);

/// The project's files a published game carries beside "Run": every regular file under
/// `projectFolder` (relative paths, "/" separated, sorted) except scripts (".lua"),
/// backups (".bak"), the project file, hidden files and folders, and the output folder.
std::vector<std::string> projectAssetFiles(const std::string& projectFolder);

/// The desktop entry that starts the "Run" beside it (or, when the launcher does not
/// say where the entry is, the one in `folder`), named `name`, showing `iconPath`.
std::string desktopEntryText(const std::string& name, const std::string& iconPath, const std::string& folder);

/// Publishes a game whose check has passed. Writes "正在执行编译...", then, with the
/// packer present: creates the output folder, makes the entries (library code in load
/// order, then the scripts by `ScriptPacker`, each shown as a kind-3 line), writes "Run"
/// from the program folder's runner, its version information and icon, runs the packer
/// (`pump` called while it runs), appends the entries, copies the engine and the
/// libraries it needs, the project's asset files, the icon and a desktop entry, and
/// writes the completion line with the seconds taken. The first step that fails is
/// reported as a kind-1 line naming it, and nothing after it is done. Other files in the
/// output folder are kept.
PublishResult Publish(const PublishRequest& request, const SharedPatterns& patterns, const OutputSink& out,
                      const std::function<void()>& pump = {});

/// The output folder of a project folder.
std::string publishFolderOf(const std::string& projectFolder);

}  // namespace qmr
