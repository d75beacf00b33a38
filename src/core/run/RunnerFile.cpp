// Runner file places and leftovers.
#include "run/RunnerFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "run/ProjectCheck.h"
#include "shared/Files.h"

namespace qmr {

std::string userRuntimeRunnerFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR counts only when it is set, non-empty and a directory. Example:
    // "/run/user/1000" for uid 1000 gives "/run/user/1000/quillmoor-1000/".
    std::string base = runtime && *runtime && isDirectory(runtime) ? runtime : "/tmp";
    if (base.back() != '/') base += '/';
    return base + "quillmoor-" + std::to_string(::getuid()) + "/";
}

std::string runnerFileFolder(const std::string& programFolder) {
    // The program folder is returned as given, so it must already end with "/" for the names that
    // `placeRunnerFile` appends.
    if (::access(programFolder.c_str(), W_OK) == 0) return programFolder;
    const std::string folder = userRuntimeRunnerFolder();
    // An existing folder is accepted here; the `lstat` check below then decides whether it can be
    // used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
    // In a shared temporary folder the name could be someone else's: use it only
    // when it is our own folder and nobody else's to write.
    struct stat st {};
    // `lstat` does not follow links, so a symbolic link at this name fails the directory test. A
    // folder owned by another user, or writable by group or others, is refused.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0022) != 0)
        return "";
    return folder;
}

std::string placeRunnerFile(const std::string& programFolder, const std::string& runner, std::string& tried) {
    const std::string folder = runnerFileFolder(programFolder);
    // When no folder can be had, the runner file goes straight into the program folder.
    const std::string file = (folder.empty() ? programFolder : folder) + runnerName() + ".tmp";
    ::unlink(file.c_str());
    // A hard link is tried first. It cannot be made across file systems, such as from the program
    // folder to the runtime folder. The fallback is a copy, given mode 0755 so that it can be
    // started.
    bool written = ::link(runner.c_str(), file.c_str()) == 0;
    if (!written) {
        const auto image = readFileBytes(runner);
        written = image && writeFileAtomic(file, *image) && ::chmod(file.c_str(), 0755) == 0;
    }
    if (written) return file;
    // `tried` is written only on failure.
    tried = file;
    return "";
}

bool isRunnerFileName(const std::string& name) {
    // Nine characters: five from `runnerName`'s alphabet, then ".tmp".
    if (name.size() != 9 || name.compare(5, 4, ".tmp") != 0) return false;
    for (std::size_t i = 0; i < 5; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::vector<std::string> removeLeftoverRunnerFiles(const std::string& programFolder) {
    std::vector<std::string> removed;
    // These are the two places where `placeRunnerFile` can put a runner file.
    for (const std::string& folder : {programFolder, userRuntimeRunnerFolder()}) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (!isRunnerFileName(name)) continue;
            const std::string path = folder + name;
            struct stat st {};
            // Only regular files that the owner may execute are considered; `lstat` makes symbolic
            // links fail the regular-file test.
            if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0) continue;
            // A runner that is still running cannot be opened for writing.
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
            // Any failure to open leaves the file alone, whether it is busy or not permitted.
            if (fd < 0) continue;
            ::close(fd);
            if (::unlink(path.c_str()) == 0) removed.push_back(path);
        }
        ::closedir(dir);
    }
    return removed;
}

std::string signalEndText(int signalNumber) {
    // `sigabbrev_np` (glibc) gives the name without "SIG", or null for an unknown number. Signal 9
    // gives "SIGKILL (9)", and an unknown 200 gives "? (200)".
    const char* name = ::sigabbrev_np(signalNumber);
    return std::string("调试器被信号 ") + (name ? std::string("SIG") + name : std::string("?")) + " (" +
           std::to_string(signalNumber) + ") 终止";
}

}  // namespace qmr
