// The texts that show a library's commands: help in the workstation and in the viewer.
#pragma once

#include <string>
#include <string_view>

namespace qmr {

struct LibraryCommand;
struct LibraryFile;

/// A parameter list as the workstation's help shows it: the type letters n, s, i,
/// b, t (either case) and "○" replaced everywhere, names included.
std::string treeParameterText(std::string_view parameters);
/// A return description as the workstation's help shows it.
std::string treeReturnText(std::string_view returns);
/// The workstation's help for a command: name, parameters, return value, remark.
std::string commandHelpText(const LibraryCommand& command);

/// A parameter list as the viewer shows it: letters matched with their case, one
/// parameter per line, wrapped in line breaks.
std::string viewerParameterText(std::string_view parameters);
/// A return description as the viewer shows it.
std::string viewerReturnText(std::string_view returns);
/// The viewer's text for a command.
std::string viewerCommandText(const LibraryCommand& command);
/// The viewer's information text: name, version and the remark with its line breaks.
std::string viewerInfoText(const LibraryFile& library);

/// The notice for a library whose groups are listed once each (`groupsShownOnce`),
/// naming its file.
std::string groupsShownOnceText(const LibraryFile& library);

/// A remark with each backslash-n pair turned into CR LF.
std::string remarkText(std::string_view remark);

/// Replaces every occurrence of `from` in `text` by `to`; with `ignoreCase`, ASCII
/// letters match either case.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to,
                       bool ignoreCase = false);

}  // namespace qmr
