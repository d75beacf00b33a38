// Publishing a game: the folder "编译" in the project, holding "Run" with the game's
// libraries and scripts appended, the folder "lib" with the engine and the libraries it
// needs, the project's pictures, sounds and data, and a desktop entry with the game's icon.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "project/Project.h"
#include "publish/DesktopEntry.h"
#include "run/ProjectCheck.h"

namespace qmr {

struct LibraryFile;
struct SharedPatterns;

/// The published runner as the program folder holds it (the game's folder holds it as
/// `kPublishedRunnerName`).
inline constexpr const char* kPublishedRunnerImage = "qmr-published-runner";
/// The packer in the program folder, which makes "Run" smaller in place.
inline constexpr const char* kPackerName = "qmr-pack";
/// The engine's files in the program folder, copied into the game's `kPublishedLibraryFolder`.
inline constexpr const char* kEngineFiles[] = {"libkel.so", "libkel2d.so"};

/// The box shown when the packer is missing: the text, then the packer's name.
inline constexpr const char* kPackerMissingText = "编译组件丢失.请重新安装本软件..\r\n";
/// A publish builds the game's folder under a hidden name starting so, beside the output
/// folder, and puts it in the output folder's place once it is complete.
inline constexpr const char* kPublishWorkPrefix = ".编译-";
/// What a publish says while another publish of the same project is under way.
inline constexpr const char* kPublishBusyText = "另一个编译正在进行";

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

/// A step of publishing that failed: what could not be done, and why (empty when `what`
/// says it all). The failure line shows them as "编译失败.." + what + " : " + reason.
struct PublishFailure {
    std::string what;
    std::string reason;
};

/// The lock that lets one publish at a time work on a project's output folder: an
/// exclusive lock on the project folder itself, tried once, never waited for, and let go
/// when the object goes (or its process ends).
class PublishLock {
public:
    explicit PublishLock(const std::string& projectFolder);
    ~PublishLock();
    PublishLock(const PublishLock&) = delete;
    PublishLock& operator=(const PublishLock&) = delete;

    /// True when this publish holds the lock.
    bool held() const { return fd_ >= 0; }
    /// Why the lock is not held: `kPublishBusyText` while another publish holds it, else
    /// the project folder that could not be locked and the reason.
    const PublishFailure& refusal() const { return refusal_; }

private:
    int fd_ = -1;
    PublishFailure refusal_;
};

/// Why publishing must not write the output folder `folder`, or nullopt when it may: it
/// does not exist yet, or it is a real folder (not a symbolic link) owned by the user.
std::optional<PublishFailure> outputFolderRefusal(const std::string& folder);

/// The first of `assets` (project-relative, "/" separated) that stands where publishing
/// writes one of `names` in the output folder (the file itself, a folder of that name, or
/// a file where a name's folder goes: "lib" for "lib/libkel.so"), or "" when none does.
std::string clashingAsset(const std::vector<std::string>& assets, const std::vector<std::string>& names);

/// Copies `assets` (from `projectAssetFiles`) from `projectFolder` to `toFolder` at their
/// relative paths, each with its own permission bits. Only files whose real path lies
/// inside the project, at a place whose files a game carries, are copied: a symbolic link
/// to anything else is passed over with a kind-1 line naming it and where it leads. False
/// at the first file that cannot be copied, with `failure` naming it.
bool copyProjectAssets(const std::string& projectFolder, const std::vector<std::string>& assets,
                       const std::string& toFolder, const OutputSink& out, PublishFailure& failure);

/// Puts the complete folder `built` (beside `folder`, on its file system) in the place of
/// the output folder `folder`. Files of an old output folder that `built` does not hold
/// are kept: they are moved into it first, folder by folder. A folder of the old one
/// where `built` has a file, or a file where it has a folder, is a failure. The old
/// folder is then swapped out in one step and removed; on failure everything is put back
/// as it was and `failure` says what went wrong, naming the path under `folder`.
bool placePublishedFolder(const std::string& built, const std::string& folder, PublishFailure& failure);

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

/// Publishes a game whose check has passed. Writes "正在执行编译...", then, with the
/// packer present: takes the `PublishLock`, checks the output folder
/// (`outputFolderRefusal`), the libraries the engine needs and that no asset file has the
/// name of a file publishing writes or of a folder it writes into (`clashingAsset`);
/// builds the game's folder afresh under a hidden name beside the output folder: makes the
/// entries (library code in load order, then the scripts by `ScriptPacker`, each shown as
/// a kind-3 line), writes "Run" from the program folder's runner, its version information,
/// icon and script names, runs the packer (`pump` called while it runs), appends the
/// entries, copies the engine and the libraries it needs into `kPublishedLibraryFolder`,
/// the project's asset files (`copyProjectAssets`), the icon and a desktop entry
/// (`desktopEntryText`); puts that folder in place (`placePublishedFolder`, which keeps the
/// other files of the old one, except engine libraries an older publish put beside "Run")
/// and writes the completion line with the seconds taken.
/// The first step that fails is reported as a kind-1 line naming it; nothing after it is
/// done, the folder being built is removed and the output folder stays as it was.
PublishResult Publish(const PublishRequest& request, const SharedPatterns& patterns, const OutputSink& out,
                      const std::function<void()>& pump = {});

/// The output folder of a project folder.
std::string publishFolderOf(const std::string& projectFolder);

}  // namespace qmr
