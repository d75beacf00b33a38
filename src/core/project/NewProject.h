// Creating a project: the wizard's checks, the safe removal of an old folder, the
// project file and the first script from its template.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace qmr {

/// Line 6 of the library template names where help is found; these fill it.
inline constexpr std::string_view kTemplateWebAddress = "程序目录/docs/index.html";
inline constexpr std::string_view kTemplateGroupNumber = "（无）";

/// The built-in templates, lines joined with CR LF, no line end after the last.
std::string gameTemplate();
std::string libraryTemplate();

/// Replaces every "XXXXXXXX" by `DateTimeText`(now), then every "QQQQQQQQ" by `user`.
std::string FillTemplate(std::string_view text, const std::tm& now, std::string_view user);

/// The user name for templates: USERNAME, else USER, else "".
std::string templateUserName();

/// The wizard's input checked: what to create, or the message that stops it.
struct NewProjectPlan {
    enum Outcome { Nothing, Message, Ready } outcome = Nothing;
    std::string message;  ///< for Message
    int type = 0;         ///< 1 game, 2 library
    std::string name;     ///< trimmed
    std::string folder;   ///< path + "/" + name
};

/// Checks the list item (0 game, 1 library, anything else: nothing), the name and the
/// path as the wizard does. A name that is a path of its own ("a/b", ".", "..") is
/// refused: it would make the project folder something other than a new folder in
/// the path.
NewProjectPlan planNewProject(int listItem, std::string_view nameBox, std::string_view pathBox);

/// Deletes `folder` with everything in it, never following a symbolic link out of
/// it. Refuses (false, nothing deleted) the file-system root, the home folder, the
/// program folder and any folder that holds one of them.
bool removeProjectFolder(const std::string& folder, const std::string& programFolder);

/// Creates the project folder (one level) with its "Project.qmp" and first script.
/// False when the folder exists already or cannot be created.
bool writeNewProject(const NewProjectPlan& plan, const std::tm& now, std::string_view user);

}  // namespace qmr
