// Fingerprints of files and how a file changed since.
#include "platform/FileFingerprint.h"

#include <sys/stat.h>

#include "shared/Files.h"

namespace qmr {

namespace {

/// Size and time of `path`; `exists` false when nothing can be looked at there.
FileFingerprint statFingerprint(const std::string& path) {
    FileFingerprint fingerprint;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fingerprint;
    fingerprint.exists = true;
    fingerprint.size = static_cast<std::uint64_t>(st.st_size);
    fingerprint.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return fingerprint;
}

}  // namespace

std::uint64_t contentHash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

DiskFile readDiskFile(const std::string& path) {
    DiskFile file;
    // Looked at before it is read: a change made in between shows as a newer time next time.
    file.fingerprint = statFingerprint(path);
    if (!file.fingerprint.exists && !pathExists(path)) return file;
    file.fingerprint.exists = true;
    file.bytes = readFileBytes(path);
    if (file.bytes) file.fingerprint.hash = contentHash(*file.bytes);
    return file;
}

FileFingerprint fingerprintOf(const std::string& path, std::string_view bytes) {
    FileFingerprint fingerprint = statFingerprint(path);
    if (fingerprint.exists) fingerprint.hash = contentHash(bytes);
    return fingerprint;
}

bool looksUnchanged(const std::string& path, const FileFingerprint& known) {
    const FileFingerprint now = statFingerprint(path);
    if (!known.exists) return !now.exists && !pathExists(path);
    return now.exists && now.size == known.size && now.modifiedNs == known.modifiedNs;
}

DiskChange diskChange(const FileFingerprint& known, const DiskFile& now, std::optional<std::string_view> pageBytes) {
    if (!now.fingerprint.exists) return known.exists ? DiskChange::Gone : DiskChange::None;
    if (!now.bytes) return DiskChange::Unreadable;
    if (known.exists && now.fingerprint.size == known.size && now.fingerprint.hash == known.hash)
        return DiskChange::None;
    if (pageBytes && *pageBytes == *now.bytes) return DiskChange::None;
    return DiskChange::Changed;
}

}  // namespace qmr
