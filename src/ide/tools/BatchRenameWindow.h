// The batch rename and text replace window.
#pragma once

#include <string>
#include <vector>

#include "kit/Kit.h"

class QLineEdit;
class QListWidget;

namespace qmr {

struct ProgramConfig;
struct OpenProject;
class DialogService;
namespace kit {
class StatusBar;
class TabControl;
}  // namespace kit

/// A tool window with two pages: renaming a list of files (dropped, or added with
/// "添加文件…" and "添加文件夹…") by replacing text in their paths, and replacing text in the files of a folder tree (tools/BatchReplace.h).
class BatchRenameWindow : public kit::KitWindow {
    Q_OBJECT
public:
    /// Opens the window over `owner`, or brings the open one to the front: there is one at a time.
    static BatchRenameWindow* OpenBatchRename(ProgramConfig& config, OpenProject& openProject,
                                              DialogService& dialogs, QWidget* owner);
    /// The open window, or nullptr.
    static BatchRenameWindow* openWindow();

    BatchRenameWindow(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs, QWidget* owner);

    /// "开始": renames every listed path, the text of "编辑框1" replaced by that of
    /// "编辑框2" everywhere in it; the list stays as it is. The status bar tells how
    /// many were renamed and how many failed.
    void StartRename();
    /// "添加文件…": the chosen file appended to the list; nothing when cancelled.
    void AddFile();
    /// "添加文件夹…": the chosen folder itself appended to the list (it is renamed as a
    /// dropped folder is); nothing when cancelled.
    void AddFolder();
    /// "清空": empties the list.
    void ClearList();
    /// A dropped path: each piece of it between "\r\n" becomes an item at the end of the list.
    void AddDroppedPath(const std::string& path);
    /// "浏览": the chosen folder (trimmed of spaces) into "编辑框_路径", or "" when cancelled.
    void BrowseFolder();
    /// "开始替换": replaces in the folder (and its sub-folders when asked) in the files whose
    /// names match the chosen pattern; "替换完成！" after each folder. Then, when matching
    /// files were left alone (read-only, backup name taken, not text, unreadable), one box
    /// names each with its reason. An invalid pattern is said once and nothing changes.
    /// Nothing when "编辑框_查找" is empty.
    void StartReplace();

    /// The paths to rename, in order; "列表框1" shows them.
    const std::vector<std::string>& paths() const { return paths_; }
    QListWidget* fileList() const { return list_; }
    kit::TabControl* tabs() const { return tabs_; }
    kit::StatusBar* statusBar() const { return status_; }

private:
    /// Appends `path` to the paths and to the list that shows them.
    void addPath(const std::string& path);
    void showStatus(const std::string& text);

    ProgramConfig& config_;
    OpenProject& openProject_;
    DialogService& dialogs_;
    std::vector<std::string> paths_;
    kit::TabControl* tabs_ = nullptr;
    QListWidget* list_ = nullptr;
    kit::StatusBar* status_ = nullptr;
    QLineEdit* renameFrom_ = nullptr;   // "编辑框1": the text to replace in the names
    QLineEdit* renameTo_ = nullptr;     // "编辑框2": what it becomes
    QLineEdit* folder_ = nullptr;       // "编辑框_路径"
    QLineEdit* find_ = nullptr;         // "编辑框_查找"
    QLineEdit* replacement_ = nullptr;  // "编辑框_替换"
    QComboBox* filePattern_ = nullptr;
    kit::KitCheckBox* subFolders_ = nullptr;
    kit::KitCheckBox* matchCase_ = nullptr;
    kit::KitCheckBox* backup_ = nullptr;
    bool replacing_ = false;
};

}  // namespace qmr
