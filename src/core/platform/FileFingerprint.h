// What a file on disk was when the program last read or wrote it, to tell a change made elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qmr {

/// A 64-bit hash of `bytes` (FNV-1a), to tell whether a file changed.
std::uint64_t contentHash(std::string_view bytes);

/// A file's size, modification time and content hash, as last seen.
struct FileFingerprint {
    bool exists = false;          ///< false: there was no file at the path
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  ///< modification time, nanoseconds since the epoch
    std::uint64_t hash = 0;       ///< `contentHash` of its bytes
    bool operator==(const FileFingerprint&) const = default;
};

/// A file as it is now: its fingerprint and, when it could be read, its bytes.
struct DiskFile {
    FileFingerprint fingerprint;
    std::optional<std::string> bytes;  ///< nullopt: no file, or one that cannot be read
};

/// Looks at `path` and reads it. A path with nothing at it gives `exists` false; a file
/// that is there but cannot be read (not a regular file, no permission) gives `exists`
/// true without bytes.
DiskFile readDiskFile(const std::string& path);

/// The fingerprint of `path` now holding `bytes` (just read from it or written to it):
/// size and time as the file system has them, the hash of `bytes`. `exists` false when
/// the file cannot be looked at.
FileFingerprint fingerprintOf(const std::string& path, std::string_view bytes);

/// True when size and time alone show `path` as `known` left it: nothing needs to be
/// read. False when anything differs or the file cannot be looked at.
bool looksUnchanged(const std::string& path, const FileFingerprint& known);

/// How a file differs from what the program last saw of it.
enum class DiskChange {
    None,        ///< the same bytes (a new time alone, or bytes the page holds itself)
    Changed,     ///< other bytes: written elsewhere
    Gone,        ///< no file at the path any more
    Unreadable,  ///< there, but it cannot be read: nothing can be told
};

/// Compares `now` with `known`. With `pageBytes` (what the page would write), a file that
/// now holds exactly those bytes counts as unchanged: the change is the page's own text
/// (written by a replace in files, or the same edit made elsewhere).
DiskChange diskChange(const FileFingerprint& known, const DiskFile& now,
                      std::optional<std::string_view> pageBytes = std::nullopt);

}  // namespace qmr
