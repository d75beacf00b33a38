// The data a published game carries at the end of its runner: packed-decimal numbers,
// the scrambled and packed entries, how scripts and library code become entries, and
// the reader that takes them back out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publish/ResourceBlock.h"
#include "run/ProjectCheck.h"

namespace qmr {

struct LibraryFile;
struct SharedPatterns;

/// The first value a packed-decimal number cannot hold: it has eight digits.
inline constexpr std::uint64_t kPackedDecimalLimit = 100000000;

/// The four bytes of `value` in packed decimal: its eight digits (zero-padded on the
/// left), two per byte, the first in the high half (2,048 is 00 00 20 48). nullopt for
/// `kPackedDecimalLimit` and more, which do not fit.
std::optional<std::string> packedDecimal(std::uint64_t value);

/// The message for a value too large for a packed-decimal number.
std::string packedDecimalTooLargeText(std::uint64_t value);

/// The value of four packed-decimal bytes. nullopt when `bytes` is not four bytes long
/// or a half byte is more than 9.
std::optional<std::uint32_t> readPackedDecimal(std::string_view bytes);

/// The entries of a published game as they grow: each one's packed-decimal length,
/// then `PackEntry`(`Scramble`(text, publish key)).
class PackedData {
public:
    /// Makes an entry of `text` (UTF-8, as the engine runs it) and appends it. An empty
    /// text gives an empty entry (length 0). Returns false, with the reason in `error`
    /// when given, when the entry is too long for its length field or the count is full.
    bool addText(std::string_view text, std::string* error = nullptr);

    /// The entries so far, each behind its length.
    const std::string& bytes() const { return bytes_; }
    /// How many entries were made.
    std::uint32_t count() const { return count_; }

    /// What is appended to the runner whose bytes are `runner`: the entries, the checksum
    /// of the whole file, then N = the runner's size and the count, as packed-decimal
    /// numbers (layout at `readPublishedTexts`). nullopt, with the reason in `error` when
    /// given, when the runner's size does not fit a packed-decimal number.
    std::optional<std::string> appendedData(std::string_view runner, std::string* error = nullptr) const;

private:
    std::string bytes_;
    std::uint32_t count_ = 0;
};

/// A library's code (comments already removed, see `LibraryFile::code`) made smaller
/// without changing what the engine reads: the blanks and line breaks between tokens
/// become one line feed where they held a line break and one space otherwise, blanks at
/// the start and the end go. Strings, long strings and every token stay byte for byte,
/// and two tokens that stood on different lines still do, so the code parses as before.
std::string thinLibraryCode(std::string_view code);

/// Makes an entry of each library's thinned code, in load order. False at the first
/// entry that cannot be made, with the reason in `error` when given.
bool addLibraryEntries(const std::vector<LibraryFile>& libraries, PackedData& data, std::string* error = nullptr);

/// A require kept in a packed script because its value is used: the module name as
/// written (sub-match 1 of `RequirePattern`) and the script it names.
struct ValueRequire {
    std::string name;
    std::string path;
    bool operator==(const ValueRequire&) const = default;
};

/// A script's text as it is packed: for each comment (`CommentPattern`) in order its
/// first occurrence removed; doubled carriage returns and doubled line feeds removed
/// outside strings, except that two tokens on different lines stay on different lines;
/// then every occurrence of each require line's text (`RequirePattern`) removed, with
/// the closing parenthesis of a "require(" call. A require whose value is used stays:
/// the text before it on its line ends with "=", "(", ",", "{", "[", "..", or one of
/// the words 返回, return, 且, and, 或, or, not. A require of a module the engine
/// provides, with no script of that name in `projectFolder`, stays and is not followed.
/// `requiredPaths` (when given) receives the script of each other require, in order,
/// as `requiredScriptPath` finds it; `valueRequires` (when given) receives each require
/// that stays because its value is used, in order.
std::string packedScriptText(std::string_view text, const SharedPatterns& patterns, const std::string& projectFolder,
                             std::vector<std::string>* requiredPaths = nullptr,
                             std::vector<ValueRequire>* valueRequires = nullptr);

/// The names under which the published runner lets `require` give an entry's value:
/// entry number (from 1, library entries counted) to its module names, each once, in
/// the order they were first met.
using ScriptNames = std::map<std::uint32_t, std::vector<std::string>>;

/// The resource name of the script names in a published runner's resource block.
inline constexpr std::string_view kScriptNamesResource = "SCRIPTNAMES";

/// The text the script names are kept as: a line "NUMBER\tNAME\n" for each name, in
/// entry order.
std::string scriptNamesText(const ScriptNames& names);

/// The script names read back from `scriptNamesText`; a line without a number, a tab
/// and a name is passed over.
ScriptNames readScriptNamesText(std::string_view text);

/// `names` as a raw-data resource named `kScriptNamesResource`, language neutral.
Resource scriptNamesResource(const ScriptNames& names);

/// Writes `scriptNamesResource` into the resource block of the runner at `file` (see
/// `updateResources`).
/// False, with the reason in `error` when given, when the file cannot be updated.
bool writeScriptNames(const std::string& file, const ScriptNames& names, std::string* error = nullptr);

/// The resource name of the script files in a published runner's resource block: the
/// same text as the script names, one line per entry of a script, naming its file relative
/// to the project ("Game.lua", "角色/玩家.lua"), which errors and call lists then show.
inline constexpr std::string_view kScriptFilesResource = "SCRIPTFILES";

/// `files` (entry number to its one file name) as a raw-data resource named
/// `kScriptFilesResource`, as `scriptNamesResource` makes the names'.
Resource scriptFilesResource(const ScriptNames& files);

/// Writes `scriptFilesResource`, as `writeScriptNames` writes the names.
bool writeScriptFiles(const std::string& file, const ScriptNames& files, std::string* error = nullptr);

/// The resource name of the game's name in a published runner's resource block: the
/// project's name, which names the game's save folder.
inline constexpr std::string_view kGameNameResource = "GAMENAME";

/// `name` as a raw-data resource named `kGameNameResource`, language neutral.
Resource gameNameResource(const std::string& name);

/// Writes `gameNameResource`, as `writeScriptNames` writes the names.
bool writeGameName(const std::string& file, const std::string& name, std::string* error = nullptr);

/// Packs a game's scripts: the entry script, then the scripts it requires, each after
/// the script requiring it, depth first in require order, each once.
class ScriptPacker {
public:
    /// `projectFolder` without a trailing "/"; `patterns` must be compiled and outlive
    /// the packer, and so must `data`.
    ScriptPacker(std::string projectFolder, const SharedPatterns& patterns, PackedData& data, OutputSink out);

    /// Packs the script at `path` and, in turn, the scripts it requires that are not
    /// packed yet. Each script is first shown as a kind-3 line with "/" as separator,
    /// then read (GBK or UTF-8 by the read rule) and turned into an entry by
    /// `packedScriptText`. A required name is found as the check finds it
    /// (`requiredScriptPath`); a script that is missing or cannot be read gives an
    /// empty entry. Returns false, with the reason in `error` when given, only when an
    /// entry cannot be made (see `PackedData::addText`).
    bool PackScript(const std::string& path, std::string* error = nullptr);

    /// The scripts packed so far, in order, with "/" as separator.
    const std::vector<std::string>& packedPaths() const { return packed_; }

    /// The module names under which the packed scripts are required for their value,
    /// by entry number; empty when every require was a statement.
    ScriptNames scriptNames() const;

    /// The file of each packed script by entry number, relative to the project folder with
    /// "/" as separator (a script outside it keeps its whole path).
    ScriptNames scriptFiles() const;

private:
    std::string projectFolder_;
    const SharedPatterns& patterns_;
    PackedData& data_;
    OutputSink out_;
    std::vector<std::string> packed_;
    std::vector<std::uint32_t> entries_;  ///< the entry number of each packed script
    std::vector<ValueRequire> valueRequires_;
};

/// `path` as the output line shows it: with the platform's separator "/", also where a
/// require line named the script with "\".
std::string shownScriptPath(std::string path);

/// Appends `data` to the runner file at `runnerPath`, with N its size before: the file is
/// read once, for its size and checksum, and only the appended bytes are written; when
/// they cannot all be written the file is cut back to its old size. False,
/// with the reason in `error` when given, when the runner cannot be read or written
/// or its size does not fit a packed-decimal number.
bool appendPublishData(const std::string& runnerPath, const PackedData& data, std::string* error = nullptr);

/// The texts a published runner carries, in order, read from the whole file's bytes.
/// The file ends with the entries, then 4 bytes holding the CRC-32 (little-endian) of
/// every byte of the file but these four, then N and the count as packed-decimal
/// numbers; the entries run from N to the checksum, each unpacked and unscrambled with
/// the publish key. The checksum makes any changed byte of the file, the runner and its
/// resource block included, show as damage. nullopt for a damaged or missing payload,
/// with a message starting "发布数据已损坏：" and saying what is wrong in `error` when
/// given: a file too short, a digit that is not one, a checksum that does not match, N
/// past the data, an entry running past the end, a count that does not match the
/// entries, an entry that does not unpack.
std::optional<std::vector<std::string>> readPublishedTexts(std::string_view fileBytes, std::string* error = nullptr);

/// `readPublishedTexts` of the file at `path`; a file that cannot be read gives nullopt
/// with the reason.
std::optional<std::vector<std::string>> readPublishedFile(const std::string& path, std::string* error = nullptr);

}  // namespace qmr
