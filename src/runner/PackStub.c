/* The start of a packed runner: unpacks the runner stored behind it into memory and runs
 * it in its own place, with the same arguments, telling it which file it was started from
 * and letting it find the libraries beside that file. What keeps it from doing so (a
 * damaged file above all) is told as a published game tells every failure. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "ErrorReport.h"
#include "PackFormat.h"
#include "shared/RunnerEnvironment.h"

#ifndef MFD_EXEC
#define MFD_EXEC 0x10U
#endif

extern char** environ;

/// Largest runner the stub unpacks: far beyond any runner, it only stops a damaged size
/// from asking for all memory.
static const uint64_t kMaxRunnerSize = (uint64_t)1 << 30;

/// Set for the fresh start of this file that only shows a failure in a window: the message.
static const char kErrorMessageVariable[] = QMR_PUBLISHED_ERROR_VARIABLE;

/// Reads `size` bytes at `offset` of `fd` into `into`; 0 when all were read.
static int readAt(int fd, void* into, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, (char*)into + done, size - done, (off_t)(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += (size_t)n;
    }
    return 0;
}

/// Writes all `size` bytes to `fd`; 0 on success.
static int writeAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        bytes += n;
        size -= (size_t)n;
    }
    return 0;
}

/// Runs the runner's bytes from an anonymous file in memory. Returns only on failure,
/// with errno set.
static void runFromMemory(const unsigned char* runner, size_t size, char** argv) {
    int fd = memfd_create("Run", MFD_CLOEXEC | MFD_EXEC);
    // Kernels before 6.3 know no MFD_EXEC; their memory files are executable anyway.
    if (fd < 0 && errno == EINVAL) fd = memfd_create("Run", MFD_CLOEXEC);
    if (fd < 0) return;
    if (writeAll(fd, runner, size) == 0) fexecve(fd, argv, environ);
    const int saved = errno;
    close(fd);
    errno = saved;
}

/// Runs the runner's bytes from a temporary file in `folder`, removed before it runs:
/// written, closed, opened again for reading only (a file open for writing cannot be
/// run), then removed. Returns only on failure, with errno set.
static void runFromTemporaryFile(const char* folder, const unsigned char* runner, size_t size, char** argv) {
    char path[PATH_MAX];
    if (snprintf(path, sizeof path, "%s/.Run-XXXXXX", folder) >= (int)sizeof path) {
        errno = ENAMETOOLONG;
        return;
    }
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) return;
    int ok = fchmod(fd, 0700) == 0 && writeAll(fd, runner, size) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = 0;
        saved = errno;
    }
    fd = ok ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0 && ok) saved = errno;
    unlink(path);
    if (fd >= 0) {
        fexecve(fd, argv, environ);
        saved = errno;
        close(fd);
    }
    errno = saved;
}

/// Tells the runner its file and puts the game's library folder (QMR_LIBRARY_FOLDER in the
/// file's folder) first on the library path, so the libraries the game carries are found
/// before the system's, those they load in turn too:
/// run from memory, the runner's own run path no longer names that folder. The value
/// before is kept for the runner to put back; a library path that was unset stays unset
/// in the runner, one that was empty gets no empty element (which would name the
/// working folder).
static int prepareEnvironment(const char* self, const char* gameFolder) {
    char libraries[PATH_MAX];
    if (snprintf(libraries, sizeof libraries, "%s/%s", strcmp(gameFolder, "/") == 0 ? "" : gameFolder,
                 QMR_LIBRARY_FOLDER) >= (int)sizeof libraries) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const char* folder = libraries;
    // A ":" would split the folder in two on the library path: such a folder is named by
    // a descriptor that stays open across the start of the runner instead.
    char named[64];
    if (strchr(folder, ':')) {
        const int directory = open(folder, O_RDONLY | O_DIRECTORY);
        if (directory < 0) return -1;
        snprintf(named, sizeof named, "/proc/self/fd/%d", directory);
        folder = named;
    }
    const char* before = getenv("LD_LIBRARY_PATH");
    char* path = NULL;
    if (before && *before) {
        if (asprintf(&path, "%s:%s", folder, before) < 0) return -1;
    } else {
        path = strdup(folder);
        if (!path) return -1;
    }
    const int failed = (before ? setenv(QMR_LIBRARY_PATH_BEFORE_VARIABLE, before, 1) : unsetenv(QMR_LIBRARY_PATH_BEFORE_VARIABLE)) != 0 ||
                       setenv("LD_LIBRARY_PATH", path, 1) != 0 || setenv(QMR_PUBLISHED_FILE_VARIABLE, self, 1) != 0;
    free(path);
    return failed ? -1 : 0;
}

/// Tells the player why the game cannot start: on standard error, in the log in the game's
/// `folder` (NULL when unknown) and, with a display, in the error window. The engine draws
/// that window; the libraries it needs are found only with the folder first on the library
/// path, which the loader reads once at a program's start, so this file is started afresh
/// for it with the message in `kErrorMessageVariable`. Returns 1, the exit status.
static int failWith(const char* self, const char* folder, const char* what, const char* detail) {
    char message[2048];
    if (detail)
        snprintf(message, sizeof message, "%s：%s", what, detail);
    else
        snprintf(message, sizeof message, "%s", what);
    fprintf(stderr, "%s\n", message);
    if (!folder) return 1;
    if (qmrWriteErrorLog(folder, message, strlen(message)) != 0)
        fprintf(stderr, "无法写入 %s/%s：%s\n", folder, QMR_ERROR_LOG_NAME, strerror(errno));
    if (!qmrDisplayAvailable()) return 1;
    if (setenv(kErrorMessageVariable, message, 1) == 0 && prepareEnvironment(self, folder) == 0) {
        char* const arguments[] = {(char*)self, NULL};
        execv("/proc/self/exe", arguments);
    }
    // Not started afresh: the engine may still load where its libraries are installed.
    qmrShowErrorWindow(folder, QMR_ERROR_TITLE, message);
    return 1;
}

int main(int argc, char** argv) {
    (void)argc;
    // The system's reasons (strerror) in the player's language.
    setlocale(LC_MESSAGES, "");
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return failWith(NULL, NULL, "无法找到程序自身的文件", strerror(errno));
    self[length] = '\0';
    char folder[PATH_MAX];
    memcpy(folder, self, (size_t)length + 1);
    char* slash = strrchr(folder, '/');
    if (slash == folder)
        slash[1] = '\0';
    else if (slash)
        *slash = '\0';

    const char* shown = getenv(kErrorMessageVariable);
    if (shown) {
        char* message = strdup(shown);
        unsetenv(kErrorMessageVariable);
        if (message) qmrShowErrorWindow(folder, QMR_ERROR_TITLE, message);
        return 1;
    }

    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return failWith(self, folder, "无法读取程序自身的文件", strerror(errno));
    const uint64_t fileSize = (uint64_t)st.st_size;
    unsigned char elf[QMR_ELF64_HEADER_SIZE];
    unsigned char header[QMR_PACK_HEADER_SIZE];
    if (readAt(fd, elf, sizeof elf, 0) != 0 || !qmrIsElf64(elf, sizeof elf))
        return failWith(self, folder, "程序文件已损坏", "不是可执行程序");
    const uint64_t start = qmrElfEnd(elf);
    if (start == 0 || start > fileSize || fileSize - start < QMR_PACK_HEADER_SIZE ||
        readAt(fd, header, sizeof header, start) != 0 || memcmp(header, QMR_PACK_MAGIC, QMR_PACK_MAGIC_SIZE) != 0)
        return failWith(self, folder, "程序文件已损坏", "找不到压缩的程序");
    const uint64_t packedSize = qmrPackReadLE(header + 8, 8), runnerSize = qmrPackReadLE(header + 16, 8);
    if (packedSize > fileSize - start - QMR_PACK_HEADER_SIZE)
        return failWith(self, folder, "程序文件已损坏", "压缩的程序不完整");
    if (runnerSize == 0 || runnerSize > kMaxRunnerSize || packedSize > kMaxRunnerSize)
        return failWith(self, folder, "程序文件已损坏", "程序的大小不对");

    unsigned char* packed = malloc(packedSize ? packedSize : 1);
    unsigned char* runner = malloc(runnerSize);
    if (!packed || !runner) return failWith(self, folder, "内存不足，无法解压程序", NULL);
    if (readAt(fd, packed, packedSize, start + QMR_PACK_HEADER_SIZE) != 0)
        return failWith(self, folder, "无法读取程序自身的文件", strerror(errno));
    close(fd);
    uLongf unpacked = (uLongf)runnerSize;
    uLong consumed = (uLong)packedSize;
    const int status = uncompress2(runner, &unpacked, packed, &consumed);
    if (status == Z_MEM_ERROR) return failWith(self, folder, "内存不足，无法解压程序", NULL);
    // zlib checks the runner's own checksum; the stream must also fill the size recorded
    // for it exactly, so that no byte of the header goes unchecked.
    if (status != Z_OK || unpacked != runnerSize || consumed != packedSize)
        return failWith(self, folder, "程序文件已损坏", "压缩的程序无法解压");
    free(packed);

    if (prepareEnvironment(self, folder) != 0)
        return failWith(self, folder, "无法准备程序的运行环境", strerror(errno));
    // Memory first; where memory files may not be run, a file beside the game, then one
    // in the temporary folder.
    runFromMemory(runner, (size_t)runnerSize, argv);
    runFromTemporaryFile(folder, runner, (size_t)runnerSize, argv);
    runFromTemporaryFile("/tmp", runner, (size_t)runnerSize, argv);
    return failWith(self, folder, "程序无法启动", strerror(errno));
}
