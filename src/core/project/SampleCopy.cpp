// The user's copies of the shipped samples.
#include "project/SampleCopy.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "shared/Files.h"

namespace qmr {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string lastPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

/// Copies the contents of the folder `from` into the existing folder `to`: sub-folders
/// and regular files, the user given the right to change them. A link to a folder and
/// what is neither a folder nor a regular file are passed over. "" or what failed.
std::string copyContents(const std::string& from, const std::string& to) {
    std::vector<std::pair<std::string, std::string>> folders{{from, to}};
    while (!folders.empty()) {
        const auto [source, target] = folders.back();
        folders.pop_back();
        DIR* dir = ::opendir(source.c_str());
        if (!dir) return "无法读取 " + source + "：" + systemErrorText(errno);
        std::string failure;
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string in = source + "/" + name, out = target + "/" + name;
            struct stat link {}, st {};
            if (::lstat(in.c_str(), &link) != 0 || ::stat(in.c_str(), &st) != 0) continue;  // a broken link
            if (S_ISDIR(st.st_mode)) {
                if (S_ISLNK(link.st_mode)) continue;  // could lead back up, round and round
                if (::mkdir(out.c_str(), 0755) != 0) {
                    failure = "无法创建目录 " + out + "：" + systemErrorText(errno);
                    break;
                }
                folders.emplace_back(in, out);
            } else if (S_ISREG(st.st_mode)) {
                std::string reason;
                if (!copyFileAtomic(in, out, (st.st_mode & 0777) | S_IRUSR | S_IWUSR, &reason)) {
                    failure = "无法复制 " + in + "：" + reason;
                    break;
                }
            }
            errno = 0;
        }
        if (failure.empty() && errno != 0) failure = "无法读取 " + source + "：" + systemErrorText(errno);
        ::closedir(dir);
        if (!failure.empty()) return failure;
    }
    return {};
}

/// True when the folder `candidate` is a copy of the sample `name` (its marker names it).
bool isCopyOf(const std::string& candidate, const std::string& name) {
    if (!isDirectory(candidate)) return false;
    const auto marker = readFileBytes(candidate + "/" + kSampleMarkerName);
    return marker && *marker == name;
}

}  // namespace

bool isShippedSample(const std::string& folder, const std::string& programFolder) {
    const std::string samples = resolved(programFolder + "Samples");
    const std::string real = resolved(folder);
    return !samples.empty() && !real.empty() && real != samples && folderOf(real) == samples + "/";
}

SampleCopy copySampleForUser(const std::string& sampleFolder, const std::string& documentsFolder) {
    SampleCopy result;
    const std::string sample = withoutTrailingSlashes(sampleFolder);
    const std::string name = lastPart(sample);
    if (withoutTrailingSlashes(documentsFolder).empty()) {
        result.error = "无法复制例程：找不到用户的文档目录";
        return result;
    }
    const std::string copies = withoutTrailingSlashes(documentsFolder) + "/" + kSampleCopiesFolderName;
    // An earlier copy is reopened before anything is made.
    std::string target;
    for (int n = 1; n < 1000 && target.empty(); ++n) {
        const std::string candidate = copies + "/" + name + (n == 1 ? "" : " (" + std::to_string(n) + ")");
        if (isCopyOf(candidate, name)) {
            result.folder = candidate;
            return result;
        }
        if (!pathExists(candidate)) target = candidate;
    }
    if (target.empty()) {
        result.error = "无法复制例程：" + copies + " 中已有太多同名的目录";
        return result;
    }
    std::vector<std::string> made;
    if (const int failure = createFolders(copies, &made)) {
        result.error = "无法创建目录 " + copies + "：" + systemErrorText(failure);
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
        return result;
    }
    // Built aside under a hidden name, so a half-made copy never stands under the sample's name.
    static std::atomic<unsigned> counter{0};
    std::string building;
    int failure = EEXIST;
    for (int attempt = 0; attempt < 100 && failure == EEXIST; ++attempt) {
        building = copies + "/.qmr-copying-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        failure = ::mkdir(building.c_str(), 0755) == 0 ? 0 : errno;
    }
    std::string error;
    if (failure) {
        error = "无法创建目录 " + building + "：" + systemErrorText(failure);
    } else {
        error = copyContents(sample, building);
        std::string reason;
        if (error.empty() && !writeFileAtomic(building + "/" + kSampleMarkerName, name, &reason))
            error = "无法写入 " + building + "/" + kSampleMarkerName + "：" + reason;
        if (error.empty()) {
            if (const int e = renameNoReplace(building, target)) error = "无法创建 " + target + "：" + systemErrorText(e);
        }
        if (!error.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(building, ignored);
        }
    }
    if (!error.empty()) {
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());  // only when still empty
        result.error = "例程复制失败，" + error;
        return result;
    }
    result.folder = target;
    result.copiedNow = true;
    return result;
}

}  // namespace qmr
