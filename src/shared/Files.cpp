// Whole-file reads and safe writes over POSIX calls.
#include "shared/Files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qmr {
namespace {

constexpr const char* kReadOnlyText = "文件是只读的";

/// Why a file of type `mode` is not read or written as a file.
std::string notAFileText(mode_t mode) {
    if (S_ISDIR(mode)) return systemErrorText(EISDIR);
    if (S_ISFIFO(mode)) return "是一个命名管道，不是普通文件";
    if (S_ISSOCK(mode)) return "是一个套接字，不是普通文件";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "是一个设备，不是普通文件";
    return "不是普通文件";
}

std::string tooLargeText() { return "文件过大（超过 " + std::to_string(kMaxReadBytes >> 20) + " MiB）"; }

/// Why the file described by `st` is not opened for reading, or "".
std::string kindRefusal(const struct stat& st) { return S_ISREG(st.st_mode) ? std::string() : notAFileText(st.st_mode); }

/// Why the file described by `st` is not read whole, or "".
std::string readRefusal(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return notAFileText(st.st_mode);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) return tooLargeText();
    return {};
}

bool setReason(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

/// Writes all of `bytes` at `offset`; 0 or the errno value.
int writeAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return 0;
}

/// Reads from `fd` to its end into `out`; 0, the errno value, or EFBIG past `kMaxReadBytes`.
int readAllAt(int fd, std::string& out) {
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        out.append(buffer, static_cast<size_t>(n));
        offset += n;
        if (out.size() > kMaxReadBytes) return EFBIG;
    }
}

/// The file a chain of symbolic links at `path` ends in (`path` itself when it is not a
/// link; a name that does not exist yet when the last link is broken). 0 or an errno value.
int resolveLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        if (hops == 40) return ELOOP;
        char link[PATH_MAX];
        ssize_t n = ::readlink(target.c_str(), link, sizeof link);
        if (n < 0) return errno;
        if (static_cast<size_t>(n) == sizeof link) return ENAMETOOLONG;
        std::string next(link, static_cast<size_t>(n));
        target = next.front() == '/' ? next : folderOf(target) + next;
    }
}

/// "" when this process may write the existing file `path`, else why not. The
/// superuser passes every permission check, so for it a file without any write bit
/// counts as read-only, as it does for editors.
std::string refusalOf(const std::string& path, const struct stat& st) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EPERM ? kReadOnlyText : systemErrorText(errno);
    if (::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return kReadOnlyText;
    return {};
}

/// A name for a temporary file beside `target`, not used by this or any other process.
std::string temporaryNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string folder = folderOf(target);
    // The name is cut so that a long file name still leaves room for the suffix.
    return folder + "." + target.substr(folder.size(), 100) + ".~" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(stamp % 100000) + ".tmp";
}

/// Rewrites the regular file `path` in place; see `writeFileAtomic`.
bool writeInPlace(const std::string& path, const struct stat& before, std::string_view bytes,
                  std::string* error) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return setReason(error, systemErrorText(errno));
    struct stat st {};
    int failure = ::fstat(fd, &st) != 0 ? errno : 0;
    // Another file put in its place since the checks is not written.
    if (!failure && (!S_ISREG(st.st_mode) || st.st_ino != before.st_ino || st.st_dev != before.st_dev))
        failure = EAGAIN;
    std::string old;
    if (!failure) failure = readAllAt(fd, old);
    if (failure) {
        ::close(fd);
        return setReason(error, failure == EFBIG ? tooLargeText() : systemErrorText(failure));
    }
    // Reserve the blocks first, so a full disk is found before a byte changes.
    if (bytes.size() > old.size() && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        failure = errno;
        ::ftruncate(fd, static_cast<off_t>(old.size()));
        ::close(fd);
        return setReason(error, systemErrorText(failure));
    }
    failure = writeAllAt(fd, bytes, 0);
    if (!failure && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) failure = errno;
    if (!failure && ::fsync(fd) != 0) failure = errno;
    if (!failure) {
        std::string back;
        failure = readAllAt(fd, back);
        if (!failure && back != bytes) failure = EIO;
    }
    if (failure) {
        writeAllAt(fd, old, 0);
        ::ftruncate(fd, static_cast<off_t>(old.size()));
        ::fsync(fd);
    }
    if (::close(fd) != 0 && !failure) failure = errno;
    return failure ? setReason(error, systemErrorText(failure)) : true;
}

/// Opens `path` for reading when what stands there passes `refusal`: looking first keeps
/// devices and FIFOs from being opened at all, and the same check on the open file catches one
/// that took a regular file's place in between. -1 with `error` set otherwise; `st` describes the file.
int openChecked(const std::string& path, std::string (*refusal)(const struct stat&), struct stat& st,
                std::string* error) {
    if (::stat(path.c_str(), &st) != 0) return setReason(error, systemErrorText(errno)), -1;
    if (std::string reason = refusal(st); !reason.empty()) return setReason(error, reason), -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return setReason(error, systemErrorText(errno)), -1;
    std::string reason = ::fstat(fd, &st) != 0 ? systemErrorText(errno) : refusal(st);
    if (!reason.empty()) {
        ::close(fd);
        return setReason(error, reason), -1;
    }
    // The flag only kept the open from waiting; reads of a file wait as usual.
    if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::optional<std::string> readFileBytes(const std::string& path, std::string* error) {
    struct stat st {};
    const int fd = openChecked(path, readRefusal, st, error);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    const int failure = readAllAt(fd, bytes);
    ::close(fd);
    if (failure) {
        setReason(error, failure == EFBIG ? tooLargeText() : systemErrorText(failure));
        return std::nullopt;
    }
    return bytes;
}

int openRegularFile(const std::string& path, std::string* error) {
    struct stat st {};
    return openChecked(path, kindRefusal, st, error);
}

std::string readRefusalOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return systemErrorText(errno);
    return readRefusal(st);
}

std::string systemErrorText(int errorNumber) {
    switch (errorNumber) {
        case EACCES:
        case EPERM: return "权限不够";
        case ENOENT: return "没有那个文件或目录";
        case ENOSPC: return "设备上没有空间";
        case EDQUOT: return "超出磁盘限额";
        case EROFS: return "只读文件系统";
        case EISDIR: return "是一个目录";
        case ENOTDIR: return "不是目录";
        case ENAMETOOLONG: return "文件名过长";
        case EEXIST: return "文件已存在";
        case EIO: return "输入/输出错误";
        case ELOOP: return "符号链接层数过多";
        case EFBIG: return "文件过大";
        case EAGAIN: return "文件在写入时被替换";
        case EMFILE:
        case ENFILE: return "打开的文件过多";
        default: return std::strerror(errorNumber);
    }
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error, FileSync sync) {
    std::string target;
    if (int e = resolveLinks(path, target)) return setReason(error, systemErrorText(e));
    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return setReason(error, systemErrorText(errno));
    if (exists) {
        if (!S_ISREG(st.st_mode)) return setReason(error, notAFileText(st.st_mode));
        if (std::string refusal = refusalOf(target, st); !refusal.empty()) return setReason(error, refusal);
    }

    const std::string folder = folderOf(target);
    const std::string temp = temporaryNameFor(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0) {
        const int e = errno;
        if (exists && (e == EACCES || e == EPERM)) return writeInPlace(target, st, bytes, error);
        return setReason(error, systemErrorText(e));
    }
    int failure = 0;
    if (exists) {
        // The copy takes the old file's owner, group and bits before it holds a byte.
        struct stat made {};
        bool kept = ::fstat(fd, &made) == 0;
        if (kept && (made.st_uid != st.st_uid || made.st_gid != st.st_gid))
            kept = ::fchown(fd, st.st_uid, st.st_gid) == 0;
        if (!kept) {
            ::close(fd);
            ::unlink(temp.c_str());
            return writeInPlace(target, st, bytes, error);
        }
        if (::fchmod(fd, st.st_mode & 07777) != 0) failure = errno;
    }
    if (!failure) failure = writeAllAt(fd, bytes, 0);
    if (!failure && sync == FileSync::Now && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && !failure) failure = errno;
    if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = errno;
    if (failure) {
        ::unlink(temp.c_str());
        return setReason(error, systemErrorText(failure));
    }
    // The rename is durable once the folder is; a failure here loses nothing already written.
    if (sync == FileSync::Later) return true;
    if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string writeRefusal(const std::string& path) {
    std::string target;
    if (int e = resolveLinks(path, target)) return systemErrorText(e);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? std::string() : systemErrorText(errno);
    if (!S_ISREG(st.st_mode)) return notAFileText(st.st_mode);
    return refusalOf(target, st);
}

int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace flag: a hard link takes a free name only.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // Nor links: check first, then move.
    if (pathExists(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool createFileAtomic(const std::string& path, std::string_view bytes, mode_t mode, std::string* error,
                      FileSync sync) {
    if (pathExists(path)) return setReason(error, systemErrorText(EEXIST));
    const std::string temp = temporaryNameFor(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return setReason(error, systemErrorText(errno));
    int failure = ::fchmod(fd, mode & 07777) != 0 ? errno : 0;
    if (!failure) failure = writeAllAt(fd, bytes, 0);
    if (!failure && sync == FileSync::Now && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && !failure) failure = errno;
    if (!failure) failure = renameNoReplace(temp, path);
    if (failure) {
        ::unlink(temp.c_str());
        return setReason(error, systemErrorText(failure));
    }
    if (sync == FileSync::Now) {
        const std::string folder = folderOf(path);
        if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

bool syncWrittenFiles(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int createFolders(const std::string& folder, std::vector<std::string>* made) {
    auto trimmed = [](std::string path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    };
    std::vector<std::string> missing;
    for (std::string at = trimmed(folder); !at.empty() && at != "/" && !pathExists(at); at = trimmed(folderOf(at)))
        missing.push_back(at);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0755) != 0) {
            if (errno != EEXIST) return errno;
            continue;  // made meanwhile by someone else: not ours to take back
        }
        if (made) made->push_back(*it);
    }
    return isDirectory(folder) ? 0 : ENOTDIR;
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withDefaultExtension(const std::string& path, std::string_view extension) {
    if (extension.empty()) return path;
    // Only the name counts: a folder "out.qlb" does not give its files the extension.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const auto sameLetter = [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    };
    const bool named = std::search(name.begin(), name.end(), extension.begin(), extension.end(), sameLetter) != name.end();
    return named ? path : path + std::string(extension);
}

bool copyFileAtomic(const std::string& from, const std::string& to, mode_t mode, std::string* error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error) *error = systemErrorText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = S_ISDIR(st.st_mode) ? systemErrorText(EISDIR) : "不是普通文件";
        ::close(in);
        return false;
    }
    const std::string temp = to + ".~" + std::to_string(::getpid()) + ".tmp";
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        if (error) *error = systemErrorText(errno);
        ::close(in);
        return false;
    }
    int failure = 0;
    off_t left = st.st_size;
    while (left > 0 && !failure) {
        const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
        if (moved > 0) {
            left -= moved;
        } else if (moved == 0) {
            break;  // the file became shorter while it was copied
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            // Older systems and some file systems copy by reading and writing.
            char buffer[1 << 16];
            ssize_t got;
            while (!failure && (got = ::read(in, buffer, sizeof buffer)) != 0) {
                if (got < 0) {
                    if (errno != EINTR) failure = errno;
                    continue;
                }
                for (ssize_t done = 0; done < got && !failure;) {
                    const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
                    if (put < 0 && errno != EINTR) failure = errno;
                    else if (put > 0) done += put;
                }
            }
            left = 0;
        } else {
            failure = errno;
        }
    }
    ::close(in);
    if (!failure && ::fchmod(out, mode) != 0) failure = errno;
    if (::close(out) != 0 && !failure) failure = errno;
    if (!failure && ::rename(temp.c_str(), to.c_str()) != 0) failure = errno;
    if (failure) {
        ::unlink(temp.c_str());
        if (error) *error = systemErrorText(failure);
        return false;
    }
    return true;
}

}  // namespace qmr
