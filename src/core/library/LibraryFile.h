// A support library parsed from its source text: header, commands, groups, constants, code.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegExp.h"

namespace qmr {

struct SharedPatterns;

/// One declared command: "--*kind*group*name*parameters*return*remark".
struct LibraryCommand {
    std::string kind;        ///< "1" a class member, "0" a method, anything else: no group
    std::string group;       ///< the class name or the method group's name
    std::string name;
    std::string parameters;  ///< type letters and names, separated by ","
    std::string returns;     ///< type letter and description
    std::string remark;
};

/// A class group or method group as the tree shows it. A group opened more than
/// once (its commands split by other groups') shares one member list.
struct LibraryGroup {
    std::string name;
    std::string kind;
    /// Indexes into `LibraryFile::commands` of every command with this name and kind.
    std::shared_ptr<const std::vector<std::size_t>> members;
};

/// Most items a library's groups may give in the tree (a group and its commands, for
/// every time the group opens) before reopened groups are listed once each. The
/// completion lines they give are never more than the tree items.
inline constexpr std::size_t kMaxGroupItems = 100000;

struct LibraryFile {
    std::string name;
    std::string version;
    std::string remark;  ///< as written: "\n" (backslash, n) stands for a line break
    std::string path;
    std::string code;    ///< the source text with its comments removed
    std::vector<LibraryCommand> commands;  ///< in text order
    std::vector<LibraryGroup> classGroups;
    std::vector<LibraryGroup> methodGroups;
    std::vector<std::string> constants;
    std::vector<std::string> constantValues;  ///< each constant's piece 4, beside `constants`
    /// Groups reopened by other groups' commands would have given more than
    /// `kMaxGroupItems` items, so each group is listed once, where it first opened.
    bool groupsShownOnce = false;

    /// The commands of `group`, in text order.
    std::vector<const LibraryCommand*> commandsOf(const LibraryGroup& group) const;
};

/// Parses a library's source text (UTF-8) with the shared `DocCommentPattern` and
/// `CommentPattern`, which must be compiled; time and the groups' size stay linear in
/// the text (see `groupsShownOnce`). Never fails: text without
/// declarations gives a library with empty name and no commands. `utf8` says
/// whether the text is known to be valid UTF-8 (as `ReadLibraryText` gives it);
/// otherwise it is checked, and read by `decodeText` when it is not.
LibraryFile ParseLibrary(const std::string& path, std::string_view text,
                         const SharedPatterns& patterns, Utf8 utf8 = Utf8::Unchecked);

/// `text` with its comments removed as a library's code loses them: for each match of
/// `commentPattern` in text order, its first occurrence in what is left is cut out.
std::string removeComments(std::string_view text, const RegExp& commentPattern, Utf8 utf8 = Utf8::Unchecked);

/// Splits `text` at every `separator` (an empty text gives one empty piece).
std::vector<std::string_view> splitPieces(std::string_view text, char separator);

}  // namespace qmr
