// A game's saved values as text: the writer, the parser that reads them back (never by running
// code), and the names a save, a game's folder and a game's own file may have.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

struct SaveEntry;

/// A value a save holds: a number, a text (any bytes), a truth value or a table of them.
struct SaveValue {
    enum class Kind { Number, Text, Flag, Table };
    Kind kind = Kind::Number;
    double number = 0;
    std::string text;
    bool flag = false;
    std::vector<SaveEntry> entries;  ///< a table's keys (never tables) and values

    static SaveValue ofNumber(double value);
    static SaveValue ofText(std::string value);
    static SaveValue ofFlag(bool value);
};

struct SaveEntry {
    SaveValue key;
    SaveValue value;
};

/// The deepest nesting of tables a save holds (the outermost table is level 1).
inline constexpr int kSaveMaxDepth = 100;

/// The first line of every save file.
inline constexpr std::string_view kSaveHeader = "墨羽存档 1";
/// The last line of every save file: a file cut short lacks it.
inline constexpr std::string_view kSaveTrailer = "完";

/// The text of a save holding `value`: the header line, the value (a table one entry a line,
/// keys in a fixed order: numbers ascending, then texts, then truth values), the trailer line.
/// Numbers are written so they read back exactly (shortest round-trip form; "nan", "inf" and
/// "-inf" as such); texts in double quotes with \" \\ \n \r \t and \xHH for the other control
/// bytes, every other byte (Chinese text too) as it is.
std::string saveText(const SaveValue& value);

/// The value in `text`, as `saveText` writes it. nullopt for anything else (a missing header
/// or trailer, a value cut short, an unknown word, a key that is a table or not a number,
/// tables nested deeper than `kSaveMaxDepth`), with the reason and its line ("第 3 行：…") in
/// `error`. Never runs anything the text holds.
std::optional<SaveValue> parseSave(std::string_view text, std::string* error);

/// Why `name` cannot name a save or a file in the save folder, worded to follow the
/// parameter ("不能为空"), or "" when it can: empty, a path separator ("/" or "\"), "..", a
/// control byte, or longer than 200 bytes.
std::string saveNameProblem(std::string_view name);

/// Why `path` cannot name one of the game's own files, worded as `saveNameProblem`, or ""
/// when it can: empty, absolute, a part "..", or a control byte. "\" separates parts as "/" does.
std::string resourcePathProblem(std::string_view path);

/// `name` (a game's name) as one folder name: "/", "\" and control bytes become "_", so do a
/// leading "." and the first "." of every "..", at most 200 bytes (cut at a UTF-8 character's
/// start); an empty name is "未命名游戏".
std::string safeFolderName(std::string_view name);

/// The folder of the saves of the game named `gameName`: `dataHome` (XDG_DATA_HOME, taken
/// only when it is an absolute path) or else `home` + "/.local/share", then "/quillmoor/" +
/// safeFolderName(gameName).
std::string saveFolderOf(std::string_view gameName, const char* dataHome, const char* home);

}  // namespace kel
