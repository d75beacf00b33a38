// Whole-file reads and writes that never truncate a user's file on failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qmr {

/// Reads a whole file as bytes; nullopt when it cannot be opened or read
/// (missing, a folder, no permission).
std::optional<std::string> readFileBytes(const std::string& path);

/// Writes `bytes` to `path` through a temporary file in the same folder that is
/// then renamed over it, so a failed write leaves the old file whole. Keeps the
/// permission bits of an existing file. Returns false (and leaves no temporary
/// file behind) when anything fails; `error`, when given, then receives the
/// reason in words the user can read (see `systemErrorText`).
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

/// The reason for a failed file operation, in Chinese, for an errno value
/// ("权限不够" for EACCES); the system's own wording for rarer ones.
std::string systemErrorText(int errorNumber);

/// True when `path` names an existing regular file (following symbolic links).
bool isRegularFile(const std::string& path);

/// True when `path` names an existing folder (following symbolic links).
bool isDirectory(const std::string& path);

/// The folder part of `path` with its trailing "/" ("" when there is none).
std::string folderOf(const std::string& path);

}  // namespace qmr
