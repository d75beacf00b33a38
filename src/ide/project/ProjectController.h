// Opening and closing projects, the history, the file tree, autosave and closing the workstation.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>

#include <functional>
#include <string>

#include "project/Project.h"

class QFileSystemWatcher;
class QTreeWidgetItem;

namespace qmr {

struct ProgramConfig;
struct OpenProject;
class EngineBridge;
class DialogService;
class ProjectPanes;

class ProjectController : public QObject {
    Q_OBJECT
public:
    /// Projects open and close in the workstation `panes` show (opening it when needed).
    ProjectController(ProgramConfig& config, qmr::OpenProject& openProject, EngineBridge& engineBridge,
                      DialogService& dialogs, const ProjectPanes& panes);

    /// A folder chooser with a title and a start folder; "" when cancelled, spaces trimmed.
    std::string ChooseFolder(const std::string& title, const std::string& startFolder);
    void ChooseAndOpenProject();
    /// "打开例程": a folder chosen from the program's "Samples" that is a shipped sample
    /// opens as the user's copy of it (`copySampleForUser`), and the output pane says
    /// where that is; a failed copy is said in a message box and nothing opens.
    void OpenSampleProject();
    void OpenHistoryProject(int n);
    /// Opens the project in `folder`; false when it could not be opened, or when
    /// the open project's unsaved pages kept it open (`QueryClosePages`). A folder
    /// that is not a project folder (`notAProjectFolder`) is refused with its reason
    /// and leaves the open project as it was.
    bool OpenProject(const std::string& folder);
    /// Closes the open project, whatever its pages hold.
    void CloseProject();
    /// "关闭工程": asks about unsaved pages first; false when the project stays open.
    bool QueryCloseProject();
    /// Whether the workstation may close. With unsaved pages it first asks to save ("是"),
    /// discard ("否": the project closes unsaved) or stay ("取消", also Enter and Escape);
    /// after "是" all pages are saved and the project closes as "关闭工程" does. False
    /// when the user cancelled, here or in a later question, or a save failed.
    bool QueryCloseWorkstation();
    /// Double click on an item of the file tree: a file item whose path holds ".lua",
    /// or ".txt" and not ".bak", opens as a page under the path its listing gave.
    void OpenTreeFile(QTreeWidgetItem* item);
    /// The path of the file a file tree item stands for, as its listing gave it; "" for
    /// the project's item, a folder or none.
    static std::string treeFilePath(const QTreeWidgetItem* item);
    /// Lists the project folder into the file tree, on a worker thread. The folders
    /// listed are watched: a file made, removed or renamed there (by publishing, by
    /// another program) lists the folder again, the folders opened or closed by the
    /// user staying as they were.
    void FillFileTree();

    QTimer* autosaveTimer() const { return autosave_; }
    /// Set when a listing of the project folder has been put into the file tree.
    int listingsShown() const { return listingsShown_; }

    // What later parts of the workstation do while a project opens and closes.
    std::function<void(const std::string& path)> OpenPage = [](const std::string&) {};
    std::function<void()> LoadProjectLibraries = [] {};
    std::function<void()> ScanVariables = [] {};
    std::function<void()> ClosePages = [] {};
    /// Shows the breakpoints read from the project's file (its pages are not open yet).
    std::function<void()> ShowBreakpoints = [] {};
    std::function<void()> ClearLibraries = [] {};
    /// Asks about pages with unsaved changes; false when the project must stay open.
    std::function<bool()> QueryClosePages = [] { return true; };
    /// Saves the pages before the workstation closes; false when the user cancelled.
    std::function<bool()> SaveAllPages = [] { return true; };
    /// Appends a line to the output pane and shows it.
    std::function<void(const std::string& text, int kind)> WriteOutput = [](const std::string&, int) {};
    /// The autosave timer's save, which asks nobody.
    std::function<void()> Autosave = [] {};

private:
    void showListing(quint64 generation, const ProjectListing& listing);
    void message(const std::string& text, int icon);

    ProgramConfig& config_;
    qmr::OpenProject& openProject_;  // the type, not the member function of that name
    EngineBridge& engineBridge_;
    DialogService& dialogs_;
    const ProjectPanes& panes_;
    QTimer* autosave_;
    QFileSystemWatcher* watcher_;
    QTimer* relist_;  // gathers a burst of changes into one listing
    std::string listedFolder_;  // the project folder the tree shows
    ProjectListing listed_;     // and what it shows of it
    quint64 generation_ = 0;
    int listingsShown_ = 0;
};

}  // namespace qmr
