// The script and line an output line names: errors, their call lists, missing and packed scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qmr {

class RegExp;

/// A place in one of the project's scripts.
struct OutputLocation {
    std::string path;  ///< the script's full path, inside the project folder
    int line = 1;      ///< from 1
    int column = 0;    ///< with `length`: byte offset of a range in the line's UTF-8 text
    int length = 0;    ///< bytes to select from `column`; 0: none
    bool operator==(const OutputLocation&) const = default;
};

/// What an output line names, read from its text alone.
struct NamedPlace {
    enum class Kind {
        Chunk,          ///< "<chunk>:<line>:" as errors and their call lists start
        MissingScript,  ///< "文件不存在 <path>": a required script that is not there
        PackedScript,   ///< "[正在处理] -> <path>": a script the publisher packs
    };
    Kind kind = Kind::Chunk;
    std::string name;  ///< the chunk name as the engine shows it, or the path
    int line = 0;      ///< for a chunk, from 1
    bool operator==(const NamedPlace&) const = default;
};

/// Reads the place one output line names, with or without its tag: a line that
/// starts (after the tag and any blanks) with "<chunk>:<line>:" as LuaJIT's messages,
/// their tracebacks and their Chinese renderings do; "文件不存在 " and a path; a
/// "[正在处理]" line that is a ".lua" path. Chunks that are no file ("[C]",
/// "[string ...]", "(tail call)", "=stdin") and lines without a place give nothing.
std::optional<NamedPlace> parseOutputPlace(std::string_view line);

/// The script of the project at `projectFolder` (no trailing "/") and the line that
/// the output line `line` names. A chunk name is read against the project folder
/// when relative, with "\" as "/"; one that LuaJIT shortened to "...<tail>" is the
/// project's script whose path ends so, and so is a relative ".lua" name that leaves
/// out folders when exactly one script ends so. A missing script is shown at the require
/// line that names it (the name selected), found in the project's scripts with
/// `requirePattern`; a packed script at its first line. Nothing for a library's code
/// (a ".qlb" file), a file outside the project or one that is not there.
std::optional<OutputLocation> locateOutputLine(std::string_view line, const std::string& projectFolder,
                                               const RegExp& requirePattern);

/// The output line `line` as the output pane shows it: each path of a file inside the project
/// at `projectFolder` (with or without a trailing "/") written relative to it
/// ("/home/me/游戏/Game.lua:20:" as "Game.lua:20:"), also one that LuaJIT shortened to
/// "...<tail>" when the tail names one of the project's scripts. Everything else, and every
/// line when no project is open, is left as it is.
std::string shownOutputLine(std::string_view line, const std::string& projectFolder);

}  // namespace qmr
