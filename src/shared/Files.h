// Whole-file reads and the one write routine of the program, which never truncates
// a user's file on failure and never replaces what is not a regular file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// Largest file `readFileBytes` reads: 256 MiB. No file the program works with comes
/// near it (a library holds at most 64 MiB of text, compressed; scripts and settings
/// are far smaller), so anything larger is not one of ours and would only exhaust memory.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{256} << 20;

/// Reads a whole regular file as bytes. Returns nullopt when it cannot be opened or
/// read, when it is not a regular file (a folder, a FIFO, a device or a socket is
/// refused without waiting for it) or when it is larger than `kMaxReadBytes`;
/// `error`, when given, then receives the reason in words the user can read.
std::optional<std::string> readFileBytes(const std::string& path, std::string* error = nullptr);

/// Why `readFileBytes` would refuse `path`, without reading it: "" for a regular file within
/// `kMaxReadBytes`, else the reason ("没有那个文件或目录", "是一个目录",
/// "是一个命名管道，不是普通文件", "文件过大（超过 256 MiB）", ...).
std::string readRefusalOf(const std::string& path);

/// Opens the regular file at `path` for reading (of any size), as `readFileBytes` does: a
/// folder, a FIFO, a device or a socket is refused without waiting for it. The descriptor
/// (close-on-exec), or -1 with `error`, when given, set to the reason.
int openRegularFile(const std::string& path, std::string* error = nullptr);

/// Writes `bytes` to `path`, the single way the program writes a file.
/// - A symbolic link is followed (through a chain of them) and its target written;
///   the link stays a link.
/// - A target that exists and is not a regular file (a folder, a device, a FIFO, a
///   socket) is refused, and so is a file the user may not write (a read-only file).
/// - Otherwise the bytes go to a temporary file beside the target that then replaces
///   it, so a failed write leaves the old file whole. The new file keeps the old one's
///   permission bits, owner and group.
/// - When that cannot be done but the file itself is writable (its folder is read-only,
///   or the owner or group could not be kept), the file is rewritten in place: the old
///   bytes are kept in memory, the new ones written and read back in full, and on any
///   failure the old bytes are put back.
/// Returns false (leaving no temporary file behind) when anything fails; `error`,
/// when given, then receives the reason in words the user can read.
/// With `FileSync::Later` the new file and its folder are not flushed to the disk one by
/// one: a run that rewrites many files calls `syncWrittenFiles` once it is done with a
/// folder, instead of waiting for the disk after each file.
enum class FileSync { Now, Later };
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     FileSync sync = FileSync::Now);

/// Why `writeFileAtomic` would refuse to write `path` as it stands now (through its chain
/// of symbolic links): "" when it may be written or does not exist yet; else the reason, as
/// "文件是只读的" for a file without write permission, also for the superuser.
std::string writeRefusal(const std::string& path);

/// Creates the file `path` holding `bytes`, with permission bits `mode`, through a
/// temporary file beside it that takes the name only while nothing (a broken link
/// included) stands there, so an existing file is never replaced and no half-written one
/// is ever seen. False with the reason in `error` ("文件已存在" when the name is taken);
/// no temporary file is left behind. `sync` as for `writeFileAtomic`.
bool createFileAtomic(const std::string& path, std::string_view bytes, mode_t mode, std::string* error = nullptr,
                      FileSync sync = FileSync::Now);

/// Moves `from` to `to` unless something (a broken link included) already stands at
/// `to`: an existing file is never replaced. Returns 0, or the errno value of the
/// failure (EEXIST when `to` is taken).
int renameNoReplace(const std::string& from, const std::string& to);

/// Copies the file `from` to `to` through a temporary file beside `to`, which then
/// replaces it (a link standing at `to` is replaced, never followed), so an old copy
/// stays whole when the copy fails. The bytes are streamed, never held in memory; the
/// new file gets `mode`. False with the reason in `error` when `from` is not a regular
/// file or anything fails (no temporary file is left behind).
bool copyFileAtomic(const std::string& from, const std::string& to, mode_t mode, std::string* error = nullptr);

/// Flushes what was written on the file system that holds `folder` to the disk (after
/// writes made with `FileSync::Later`). False when the folder cannot be opened or the
/// flush fails.
bool syncWrittenFiles(const std::string& folder);

/// The reason for a failed file operation, in Chinese, for an errno value
/// ("权限不够" for EACCES); the system's own wording for rarer ones.
std::string systemErrorText(int errorNumber);

/// True when something stands at `path`, a broken symbolic link included.
bool pathExists(const std::string& path);

/// True when `path` names an existing regular file (following symbolic links).
bool isRegularFile(const std::string& path);

/// True when `path` names an existing folder (following symbolic links).
bool isDirectory(const std::string& path);

/// Creates the folder `folder` with every missing folder above it (mode 0755 less the
/// user's mask). The folders made are added to `made`, when given, outermost first, so a
/// caller can take them back. 0, or the errno value of the failure (ENOTDIR when
/// something other than a folder stands in the way).
int createFolders(const std::string& folder, std::vector<std::string>* made = nullptr);

/// The folder part of `path` with its trailing "/" ("" when there is none).
std::string folderOf(const std::string& path);

/// `path` with `extension` (".qlb") appended, unless its file name (the part after the
/// last "/") already holds it somewhere, in any case ("a.QLB" and "a.qlb.bak" are kept);
/// an empty extension leaves the path as it is. What a save dialog and the command line do
/// to a name typed without its extension.
std::string withDefaultExtension(const std::string& path, std::string_view extension);

}  // namespace qmr
