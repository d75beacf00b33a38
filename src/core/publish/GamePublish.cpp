// Publishing a game.
#include "publish/GamePublish.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/TimeText.h"
#include "project/Project.h"
#include "publish/IconResource.h"
#include "publish/PublishData.h"
#include "publish/RuntimeLibraries.h"
#include "publish/VersionResource.h"
#include "shared/Files.h"
#include "shared/OutputLine.h"

extern char** environ;

namespace qmr {

namespace fs = std::filesystem;

namespace {

/// The packer's output is read in pieces of this size.
constexpr std::size_t kPackerReadPiece = 260;

bool endsWithNoCase(const std::string& name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = name[name.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

/// The last line of `text` that holds more than blanks.
std::string lastLine(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
        const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        if (end > from) return text.substr(from, end - from);
        if (start == std::string::npos) break;
        end = start;
    }
    return {};
}

bool writeExecutable(const std::string& path, std::string_view bytes, mode_t mode, std::string* error) {
    if (!writeFileAtomic(path, bytes, error)) return false;
    if (::chmod(path.c_str(), mode) != 0) {
        if (error) *error = systemErrorText(errno);
        return false;
    }
    return true;
}

/// True for a project file, by its path relative to the project ("/" separated), that a
/// published game carries: not hidden, not in the output folder, not a script, a backup
/// or the project file.
bool isAssetPath(const std::string& file) {
    if (file.starts_with(".") || file.find("/.") != std::string::npos) return false;
    if (file.starts_with(std::string(kPublishFolderName) + "/")) return false;
    return file != kProjectFileName && !endsWithNoCase(file, ".lua") && !endsWithNoCase(file, ".bak");
}

/// The path that `path` names with every symbolic link resolved, or "" with errno set.
std::string realPathOf(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

/// The entry at `path` itself (a link not followed); false when nothing stands there.
bool entryAt(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

/// A new empty folder in `projectFolder`, beside the output folder, named
/// `kPublishWorkPrefix` and a number, with `mode` (the user's default for new folders when
/// `mode` is 0). "" with `failure` set when none can be made.
std::string makeWorkFolder(const std::string& projectFolder, mode_t mode, PublishFailure& failure) {
    static std::atomic<unsigned> counter{0};
    int error = EEXIST;
    std::string path;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        path = projectFolder + "/" + kPublishWorkPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        error = ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
    }
    if (error == 0 && mode != 0 && ::chmod(path.c_str(), mode) != 0) {
        error = errno;
        ::rmdir(path.c_str());
    }
    if (error != 0) {
        failure = {"无法创建目录 " + path, systemErrorText(error)};
        return {};
    }
    return path;
}

/// Removes what publishes that did not end left beside the output folder: their folders
/// being built. Called under the lock, when no publish of the project is building.
void removeUnfinishedWork(const std::string& projectFolder) {
    std::error_code ec;
    for (fs::directory_iterator it(projectFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (name.starts_with(kPublishWorkPrefix) && it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::remove_all(it->path(), ignored);
    }
}

/// Moves what lies in `old` and not in `built` into `built`, recursing where both hold a
/// folder; each move is recorded in `moves` (from, to) so that it can be undone. `shown`
/// names `old` in messages.
bool moveKeptFiles(const std::string& old, const std::string& built, const std::string& shown,
                   std::vector<std::pair<std::string, std::string>>& moves, PublishFailure& failure) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(old, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) {
        failure = {"无法读取目录 " + shown, systemErrorText(ec.value())};
        return false;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string from = old + "/" + name, to = built + "/" + name, where = shown + "/" + name;
        struct stat kept {}, made {};
        if (!entryAt(from, kept)) continue;
        if (!entryAt(to, made)) {
            if (::rename(from.c_str(), to.c_str()) != 0) {
                failure = {"无法保留 " + where, systemErrorText(errno)};
                return false;
            }
            moves.emplace_back(from, to);
            continue;
        }
        const bool keptFolder = S_ISDIR(kept.st_mode), madeFolder = S_ISDIR(made.st_mode);
        if (keptFolder && madeFolder) {
            if (!moveKeptFiles(from, to, where, moves, failure)) return false;
        } else if (keptFolder) {
            failure = {"无法写出 " + where, systemErrorText(EISDIR)};
            return false;
        } else if (madeFolder) {
            failure = {"无法创建目录 " + where, systemErrorText(EEXIST)};
            return false;
        }
        // A file (or a link) of the old folder where publishing made one is replaced.
    }
    return true;
}

}  // namespace

PublishLock::PublishLock(const std::string& projectFolder) {
    fd_ = ::open(projectFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        refusal_ = {"无法锁定工程目录 " + projectFolder, systemErrorText(errno)};
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int error = errno;
    refusal_ = error == EWOULDBLOCK ? PublishFailure{kPublishBusyText, ""}
                                    : PublishFailure{"无法锁定工程目录 " + projectFolder, systemErrorText(error)};
    ::close(fd_);
    fd_ = -1;
}

PublishLock::~PublishLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<PublishFailure> outputFolderRefusal(const std::string& folder) {
    struct stat st {};
    if (!entryAt(folder, st))
        return errno == ENOENT ? std::nullopt
                               : std::optional(PublishFailure{"无法访问 " + folder, systemErrorText(errno)});
    if (S_ISLNK(st.st_mode)) return PublishFailure{"输出目录 " + folder + " 是一个符号链接，编译不会写入它指向的位置", ""};
    if (!S_ISDIR(st.st_mode)) return PublishFailure{"输出目录 " + folder + " 不是目录", ""};
    if (st.st_uid != ::geteuid()) return PublishFailure{"输出目录 " + folder + " 不属于当前用户，编译不会写入", ""};
    return std::nullopt;
}

std::string clashingAsset(const std::vector<std::string>& assets, const std::vector<std::string>& names) {
    for (const std::string& asset : assets)
        for (const std::string& name : names)
            if (asset == name || asset.starts_with(name + "/") || name.starts_with(asset + "/")) return asset;
    return {};
}

bool copyProjectAssets(const std::string& projectFolder, const std::vector<std::string>& assets,
                       const std::string& toFolder, const OutputSink& out, PublishFailure& failure) {
    const std::string root = realPathOf(projectFolder);
    if (root.empty()) {
        failure = {"无法访问 " + projectFolder, systemErrorText(errno)};
        return false;
    }
    for (const std::string& asset : assets) {
        const std::string source = projectFolder + "/" + asset;
        // A link may lead anywhere: only a file the project holds goes along.
        const std::string real = realPathOf(source);
        if (real.empty()) {
            failure = {"无法复制 " + source, systemErrorText(errno)};
            return false;
        }
        const std::string inside = real.starts_with(root + "/") ? real.substr(root.size() + 1) : std::string();
        if (inside.empty() || !isAssetPath(inside)) {
            if (out)
                out("跳过 " + asset + "：它链接到" + (inside.empty() ? "工程之外的 " + real : "不随游戏发布的 " + inside),
                    kOutputCompile);
            continue;
        }
        struct stat st {};
        if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            failure = {"无法复制 " + source, st.st_mode && !S_ISREG(st.st_mode) ? "不是普通文件" : systemErrorText(errno)};
            return false;
        }
        const std::string target = toFolder + "/" + asset;
        std::error_code ec;
        fs::create_directories(fs::path(target).parent_path(), ec);
        if (ec) {
            failure = {"无法创建目录 " + fs::path(target).parent_path().string(), systemErrorText(ec.value())};
            return false;
        }
        std::string error;
        if (!copyFileAtomic(real, target, st.st_mode & 0777, &error)) {
            failure = {"无法复制 " + source, error};
            return false;
        }
    }
    return true;
}

bool placePublishedFolder(const std::string& built, const std::string& folder, PublishFailure& failure) {
    struct stat old {};
    if (!entryAt(folder, old)) {
        if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0) return true;
        failure = {"无法创建目录 " + folder, systemErrorText(errno)};
        return false;
    }
    if (const auto refusal = outputFolderRefusal(folder)) {
        failure = *refusal;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> moves;
    auto undo = [&moves] {
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) ::rename(it->second.c_str(), it->first.c_str());
        moves.clear();
    };
    if (!moveKeptFiles(folder, built, folder, moves, failure)) {
        undo();
        return false;
    }
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
        int error = errno;
        // A file system that cannot swap two names: the old folder is moved aside first.
        const std::string aside = built + "-旧";
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
                error = errno;
            } else if (::rename(built.c_str(), folder.c_str()) != 0) {
                error = errno;
                ::rename(aside.c_str(), folder.c_str());
            } else {
                std::error_code ignored;
                fs::remove_all(aside, ignored);
                return true;
            }
        }
        undo();
        failure = {"无法替换目录 " + folder, systemErrorText(error)};
        return false;
    }
    // `built` now names the old folder, holding only what the new one replaced.
    std::error_code ignored;
    fs::remove_all(built, ignored);
    return true;
}

std::string publishFolderOf(const std::string& projectFolder) { return projectFolder + "/" + kPublishFolderName; }

bool runPacker(const std::string& packer, const std::string& file, const std::function<void()>& pump,
               std::string* error) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        if (error) *error = systemErrorText(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string folder = folderOf(packer);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The file is one argument: a path with spaces needs no quoting.
    const char* argv[] = {packer.c_str(), file.c_str(), nullptr};
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, packer.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        if (error) *error = systemErrorText(spawned);
        return false;
    }
    std::string output;
    bool open = true;
    int status = 0;
    for (;;) {
        if (open) {
            pollfd wait{pipeEnds[0], POLLIN, 0};
            if (::poll(&wait, 1, 20) > 0) {
                char piece[kPackerReadPiece];
                const ssize_t got = ::read(pipeEnds[0], piece, sizeof piece);
                if (got > 0) output.append(piece, static_cast<std::size_t>(got));
                else if (got == 0 || errno != EINTR) open = false;
            }
        }
        if (pump) pump();
        if (open) continue;
        // The pipe is done with; the packer may still be finishing.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(pipeEnds[0]);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (error) {
        *error = lastLine(output);
        if (error->empty())
            *error = WIFSIGNALED(status) ? "压缩程序被信号 " + std::to_string(WTERMSIG(status)) + " 终止"
                                         : "压缩程序失败";
    }
    return false;
}

std::vector<std::string> projectFiles(const std::string& projectFolder) {
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path root(projectFolder);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Hidden entries belong to other tools (version control, editors), and the
        // output folder is what publishing makes.
        if (name.starts_with(".") || (it.depth() == 0 && name == kPublishFolderName)) {
            if (it->is_directory(typeError)) it.disable_recursion_pending();
            continue;
        }
        // A linked folder could lead back up the tree; linked files count.
        if (it->is_symlink(typeError) && it->is_directory(typeError)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(typeError)) files.push_back(it->path().lexically_relative(root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> projectAssetFiles(const std::string& projectFolder) {
    std::vector<std::string> files = projectFiles(projectFolder);
    std::erase_if(files, [](const std::string& file) { return !isAssetPath(file); });
    return files;
}

PublishResult Publish(const PublishRequest& request, const SharedPatterns& patterns, const OutputSink& out,
                      const std::function<void()>& pump) {
    out("正在执行编译...", kOutputCompile);
    const std::string packer = request.programFolder + kPackerName;
    if (!isRegularFile(packer)) return PublishResult::PackerMissing;
    const std::int64_t start = tickCount();
    auto fail = [&out](const std::string& what, const std::string& reason) {
        out("编译失败.." + what + (reason.empty() ? std::string() : " : " + reason), kOutputCompile);
        return PublishResult::Failed;
    };
    auto failWith = [&fail](const PublishFailure& failure) { return fail(failure.what, failure.reason); };

    // One publish at a time builds a project's folder; a second one says so and stops.
    const PublishLock lock(request.projectFolder);
    if (!lock.held()) return failWith(lock.refusal());
    const std::string folder = publishFolderOf(request.projectFolder);
    if (const auto refusal = outputFolderRefusal(folder)) return failWith(*refusal);

    // What the engine links beyond a bare desktop goes along, found as the loader finds it.
    std::string missing;
    const std::vector<RuntimeLibrary> libraries = engineRuntimeLibraries(request.programFolder, &missing);
    if (!missing.empty()) return fail("找不到引擎所需的库", missing);
    std::string entryName = request.projectName.empty() ? std::string(kPublishedRunnerName) : request.projectName;
    std::replace(entryName.begin(), entryName.end(), '/', '_');
    const std::string entryFile = entryName + ".desktop";
    // A project file of the name of one publishing writes would take its place in the game.
    std::vector<std::string> written = {kPublishedRunnerName, kPublishedIconName, entryFile};
    const std::string libraryFolder = std::string(kPublishedLibraryFolder) + "/";
    for (const char* name : kEngineFiles) written.push_back(libraryFolder + name);
    for (const RuntimeLibrary& library : libraries) written.push_back(libraryFolder + library.soname);
    const std::vector<std::string> assets = projectAssetFiles(request.projectFolder);
    if (const std::string clash = clashingAsset(assets, written); !clash.empty())
        return fail("工程文件 " + clash + " 与编译生成的文件同名，请改名后再编译", "");

    // The game is built in a folder of its own and takes the output folder's place only
    // when complete: a failure, or a game being played meanwhile, never meets half a game.
    removeUnfinishedWork(request.projectFolder);
    struct stat old {};
    PublishFailure failure;
    const std::string work =
        makeWorkFolder(request.projectFolder, entryAt(folder, old) ? old.st_mode & 07777 : 0, failure);
    if (work.empty()) return failWith(failure);
    struct RemoveUnlessPlaced {
        std::string path;
        ~RemoveUnlessPlaced() {
            std::error_code ignored;
            if (!path.empty()) fs::remove_all(path, ignored);
        }
    } building{work};

    PackedData data;
    std::string error;
    if (request.libraries && !addLibraryEntries(*request.libraries, data, &error)) return fail("支持库无法打包", error);
    ScriptPacker scripts(request.projectFolder, patterns, data, out);
    if (!scripts.PackScript(request.entryPath, &error)) return fail("脚本无法打包", error);

    const std::string runner = work + "/" + kPublishedRunnerName;
    const std::string shownRunner = folder + "/" + kPublishedRunnerName;
    const std::string image = request.programFolder + kPublishedRunnerImage;
    auto runnerBytes = readFileBytes(image, &error);
    if (!runnerBytes) return fail("无法读取 " + image, error);
    // The runner gets its whole resource block in one update and is written once; the
    // packer rewrites it once more, and the publish data is appended to what it wrote.
    const auto version = versionResource(&error);
    if (!version) return fail("无法写入版本信息 " + shownRunner, error);
    auto resources = iconResources(request.programFolder + kProgramIconFile, &error);
    if (!resources) return fail("无法写入图标 " + shownRunner, error);
    resources->insert(resources->begin(), *version);
    if (const ScriptNames names = scripts.scriptNames(); !names.empty())
        resources->push_back(scriptNamesResource(names));
    resources->push_back(scriptFilesResource(scripts.scriptFiles()));
    resources->push_back(gameNameResource(request.projectName));
    const auto assembled = withResources(std::move(*runnerBytes), *resources, shownRunner, &error);
    if (!assembled) return fail("无法写入资源 " + shownRunner, error);
    if (!writeExecutable(runner, *assembled, 0755, &error)) return fail("无法写出 " + shownRunner, error);
    if (!runPacker(packer, runner, pump, &error)) return fail("压缩程序出错 " + shownRunner, error);
    if (!appendPublishData(runner, data, &error)) return fail("无法写出 " + shownRunner, error);

    // The engine and its libraries keep to one folder of their own, where "Run" looks for them.
    const std::string libraryPath = work + "/" + kPublishedLibraryFolder;
    if (std::error_code ec; !fs::create_directory(libraryPath, ec) && ec)
        return fail("无法创建目录 " + folder + "/" + kPublishedLibraryFolder, systemErrorText(ec.value()));
    for (const char* name : kEngineFiles)
        if (!copyFileAtomic(request.programFolder + name, libraryPath + "/" + name, 0755, &error))
            return fail("无法复制 " + request.programFolder + name, error);
    if (!copyRuntimeLibraries(libraries, libraryPath, &error)) return fail("无法复制引擎所需的库", error);
    if (!copyProjectAssets(request.projectFolder, assets, work, out, failure)) return failWith(failure);
    if (!copyFileAtomic(request.programFolder + kProgramIconPicture, work + "/" + kPublishedIconName, 0644, &error))
        return fail("无法复制 " + request.programFolder + kProgramIconPicture, error);
    if (!writeExecutable(work + "/" + entryFile, desktopEntryText(entryName, folder), 0755, &error))
        return fail("无法写出 " + folder + "/" + entryFile, error);

    if (!placePublishedFolder(work, folder, failure)) return failWith(failure);
    building.path.clear();
    // A folder published before the libraries went into their own folder had them beside
    // "Run"; the old copies go (a folder of such a name is no copy of ours and stays).
    for (const std::string& name : written) {
        if (!name.starts_with(libraryFolder)) continue;
        const std::string old = folder + "/" + name.substr(libraryFolder.size());
        struct stat st {};
        if (::lstat(old.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(old.c_str());
    }
    out("编译完成!正在打开工程目录...耗时 " + secondsText(tickCount() - start) + " 秒!", kOutputCompile);
    return PublishResult::Done;
}

}  // namespace qmr
