// INI files read and written the way Windows' profile functions treat them.
#pragma once

#include <string>
#include <string_view>

namespace qmr {

/// Longest value a read returns, in bytes of the file's encoding (the rest is cut).
inline constexpr std::size_t kIniValueLimit = 10239;

/// Reads `key` of `section` from the INI file at `path`. Section and key names
/// are found as Windows finds them: blanks around them are ignored, ASCII letters
/// compare without case, the first match wins. A value loses the blanks around it
/// and one pair of enclosing quotes, and is cut to `kIniValueLimit` bytes. A missing
/// file, section or key reads as "". Names and value are UTF-8; the file is GBK
/// unless it reads as UTF-8 (see `decodeText`).
std::string readIni(const std::string& path, std::string_view section, std::string_view key);

/// Writes `key`=`value` into `section` of the INI file at `path`: replaces the
/// first such key in place, or adds it at the end of the section, or adds the
/// section at the end of the file; creates the file when missing. Every other line
/// keeps its bytes. The file keeps the encoding it was read in (new files are GBK)
/// and its line-break style (new files use CR LF). The write is atomic. Returns
/// false, leaving the file as it was, when it cannot be read or written; `error`,
/// when given, then receives the reason.
bool writeIni(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value, std::string* error = nullptr);

/// Removes the first `key` of `section`; true when the file was left without it.
bool removeIniKey(const std::string& path, std::string_view section, std::string_view key);

}  // namespace qmr
