// Creating a project: the wizard's checks, the safe replacement of an old folder, the
// project file and the first script from its template.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "project/Project.h"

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
    ProjectType type = ProjectType::None;
    std::string name;     ///< trimmed
    std::string parent;   ///< the path, trimmed, without a trailing "/"
    std::string folder;   ///< path + "/" + name
};

/// Checks the list item (0 game, 1 library; no item, -1: "请先选择工程类型"; item 2, a
/// layout, which cannot be made, says so), the name and the path as the wizard does. A name that is a path of its own ("a/b", ".", "..") is
/// refused: it would make the project folder something other than a new folder in
/// the path. So is a name with a control character (a line break, a tab, bytes below
/// 0x20 and 0x7F): it would break the lines of "Project.qmp" and "Config.ini".
NewProjectPlan planNewProject(int listItem, std::string_view nameBox, std::string_view pathBox);

/// Makes sure the folder a new project goes in (`NewProjectPlan::parent`) is there: ""
/// when it is a folder or has been made. Only the user's documents folder `documentsFolder`
/// (the wizard's default path) is made when missing, with the folders above it; any other
/// missing path, or one that is not a folder, gives the message to show.
std::string prepareProjectParent(const std::string& parent, const std::string& documentsFolder);

/// Creates the project folder (one level) with its "Project.qmp" and first script.
/// False when the folder exists already or anything cannot be created; `message`,
/// when given, then says what failed and the system's reason, and a folder made
/// before the failure is removed again.
bool writeNewProject(const NewProjectPlan& plan, const std::tm& now, std::string_view user,
                     std::string* message = nullptr);

/// Why whatever stands at `folder` may not be replaced by a new project, or "" when it
/// may (or when nothing is there). Only a real folder (not a symbolic link) that holds
/// "Project.qmp" or nothing at all may go, and only when it is not the file-system root,
/// the home folder or the program folder nor holds one of them, has no other file
/// system mounted in it, and this process can remove everything in it; so it is either
/// removed whole or not touched.
std::string replaceRefusal(const std::string& folder, const std::string& programFolder);

/// Replaces the folder of `plan` by a new project, after `replaceRefusal` allowed it:
/// the old folder is first moved aside in its parent, the new project is written, and
/// only then the old folder is deleted; when the new project cannot be written, the old
/// folder is put back. False, with the reason in `message`, when nothing was replaced.
/// True also when the old folder could not be deleted in full afterwards; `message` then
/// names where its rest was left.
bool replaceWithNewProject(const NewProjectPlan& plan, const std::tm& now, std::string_view user,
                           const std::string& programFolder, std::string* message = nullptr);

}  // namespace qmr
