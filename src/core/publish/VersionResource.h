// A published game's version information: the resource script filled from `VersionRecord`,
// compiled into the VS_VERSIONINFO layout, and read back for listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "publish/ResourceBlock.h"

namespace qmr {

/// A placeholder of the version template and the text that replaces it.
struct VersionValue {
    std::string placeholder;
    std::string value;
};

/// The values of a published game's version strings, in the order they fill the template:
/// 公司, 描述, 版权, 内部名称, 源文件名, 产品名称, 产品版本, then 文件版本. 源文件名 is the
/// name of the published runner file as it is written ("Run"). The template has
/// no copyright line, so 版权 (empty) changes nothing; 文件版本 gets "1.0.0.0", the version
/// the fixed part states.
const std::vector<VersionValue>& VersionRecord();

/// The version resource script with its placeholders, CR LF line ends, tab indents.
const std::string& versionTemplate();

/// `script` with the first occurrence of each placeholder replaced by its value, in order.
std::string fillVersionTemplate(std::string script, const std::vector<VersionValue>& values);

/// Compiles a version resource script (header statements FILEVERSION, PRODUCTVERSION,
/// FILEFLAGSMASK, FILEFLAGS, FILEOS, FILETYPE, FILESUBTYPE; then braces with BLOCK and
/// VALUE lines) into the VS_VERSIONINFO layout: root "VS_VERSION_INFO" (type 0) with the
/// 52-byte fixed part; blocks, string values and number values of type 1; UTF-16LE keys and
/// values with their terminating zero, every part starting on a multiple of 4; a string's
/// value length in 16-bit units with its padding, a number list's in bytes; each length
/// the size of its entry with its children. Nullopt with the reason in `error` for a
/// script that does not parse.
std::optional<std::string> compileVersionScript(std::string_view script, std::string* error = nullptr);

/// What a compiled version resource holds.
struct VersionInfo {
    std::uint32_t fileVersionHigh = 0, fileVersionLow = 0;
    std::uint32_t productVersionHigh = 0, productVersionLow = 0;
    std::uint32_t fileOs = 0, fileType = 0;
    std::vector<std::pair<std::string, std::string>> strings;  ///< key, value (UTF-8), in order
    std::vector<std::uint16_t> translation;                   ///< language, code page pairs
};

/// Reads a VS_VERSIONINFO layout back. Nullopt with the reason in `error` when the bytes
/// do not hold one (lengths past the end, no fixed part, a broken string).
std::optional<VersionInfo> decodeVersionResource(std::string_view bytes, std::string* error = nullptr);

/// The value of `key` among the version strings ("" when absent).
std::string versionString(const VersionInfo& info, std::string_view key);

/// The version resource (type version, name 1, language 2052), compiled from the filled
/// template. Nullopt with the reason in `error` when the template does not compile.
std::optional<Resource> versionResource(std::string* error = nullptr);

/// Writes `versionResource` into the file's resource block. False with the reason in `error`.
bool WriteVersionResource(const std::string& file, std::string* error = nullptr);

}  // namespace qmr
