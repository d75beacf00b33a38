// Whole-file reads and atomic writes over POSIX calls.
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qmr {

std::optional<std::string> readFileBytes(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // A folder can be opened read-only, so it is turned away here by its mode; other kinds of
    // file, such as pipes, go on to be read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // The size is only a hint for regular files; the loop below reads until end of file whatever
    // the size says, so a file that grows or shrinks meanwhile is still read whole.
    if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read cut short by a signal is tried again, not reported as a failure.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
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
        case EMFILE:
        case ENFILE: return "打开的文件过多";
        default: return std::strerror(errorNumber);
    }
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [error](int errorNumber) {
        if (error) *error = systemErrorText(errorNumber);
        return false;
    };
    // The process id, a per-call counter and a clock stamp make the temporary name unique among
    // writers. With O_EXCL below, a name that is already taken fails the write with EEXIST rather
    // than reusing that file.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string temp = path + ".~" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter++) + "-" + std::to_string(stamp % 100000) + ".tmp";

    mode_t mode = 0644;
    struct stat st {};
    // A missing target keeps 0644. An existing one gives its permission bits, special bits
    // included (07777), to the new file.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        mode = st.st_mode & 07777;
    }
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return fail(errno);
    int failure = 0;
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The bytes reach the disk before the rename, so the path never names a file whose content was
    // not yet stored.
    if (ok && ::fsync(fd) != 0) failure = errno, ok = false;
    // The descriptor is closed even after a failure; the close's own error counts only if nothing
    // failed before it.
    if (::close(fd) != 0 && ok) failure = errno, ok = false;
    // The umask may have narrowed the mode; give the file the old bits back.
    if (ok) ::chmod(temp.c_str(), mode);
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) failure = errno, ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(failure);
    }
    return true;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    // "a/b.png" gives "a/", "/x" gives "/", and "b.png" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace qmr
