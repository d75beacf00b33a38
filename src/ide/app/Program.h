// Start-up of the windowed program: the engine check, then the toolbox or the workstation.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "app/AppState.h"
#include "app/Dialogs.h"
#include "app/FontCheck.h"
#include "app/Toolbox.h"
#include "app/Workstation.h"
#include "app/WorkstationCommands.h"
#include "app/WorkstationPanes.h"
#include "run/BreakpointPane.h"
#include "run/DebugRun.h"
#include "run/OutputJump.h"
#include "editor/EditingCommands.h"
#include "editor/FindReplace.h"
#include "editor/Pages.h"
#include "editor/ScriptConversion.h"
#include "kit/Kit.h"
#include "library/LibraryTree.h"
#include "library/LibraryViewer.h"
#include "project/NewProjectWindow.h"
#include "project/ProjectController.h"
#include "search/FindInFilesWindow.h"
#include "tools/ColourPickerWindow.h"
#include "tools/ImageConverterWindow.h"
#include "tools/ImageSlicerWindow.h"

namespace qmr {

class DialogService;

/// The engine check that runs before `StartUp`, in both modes: on failure it
/// shows its message through `dialogs` and returns false, and the program ends.
/// On success the engine stays loaded in `engine`.
bool runEngineCheck(const std::string& programFolder, EngineState& engine, DialogService& dialogs);

/// What Qt's font database offers on this machine.
FontFacts probeFonts();

/// Said once at start-up, on standard error and in a message box, when the fonts would
/// leave the windows' texts as boxes (`fontWarning` of `facts`). False when it was said.
bool checkFonts(DialogService& dialogs, const FontFacts& facts);

/// Owns the top-level windows and the commands for the program's run.
class Program : public QObject {
    Q_OBJECT
public:
    Program(AppState& state, DialogService& dialogs);
    ~Program() override;

    /// Reads the tool mode and opens the toolbox (exactly "1") or the workstation,
    /// after the start-up steps that need no window. Returns the mode chosen.
    StartMode StartUp();
    /// Start-up for a project given from outside (a file manager's "open with"):
    /// the workstation, whatever the tool mode, with the project opened.
    void StartUpWithProject(const std::string& folder);

    /// Creates the workstation window (again, after the new-project window).
    Workstation* createWorkstation();
    /// The workstation's switch "消息循环", or nullptr without a workstation.
    MessageLoopSwitch* messageLoop() const { return workstation_ ? workstation_->messageLoopTimer() : nullptr; }

    /// Replaces the workstation by the new-project window.
    void NewProjectCommand();
    /// Opens the project folder on the desktop; says so when the desktop cannot.
    void OpenProjectFolder();
    /// Opens the library viewer, or brings the open one to the front.
    void OpenLibraryViewer();
    /// Opens the screen colour picker, or brings the open one to the front.
    void OpenColourPicker();
    /// Opens the find in files window, or brings the open one to the front; with no
    /// project open it says so instead.
    void OpenFindInFiles();
    /// Opens the image format converter, or brings the open one to the front.
    void OpenImageConverter();
    /// Opens the image slicer, or brings the open one to the front.
    void OpenImageSlicer();

    /// Ends the program once the current event has been handled.
    std::function<void()> EndProgram;

    /// True while at least one of the program's windows exists.
    bool hasWindows() const { return workstation_ || toolbox_ || wizard_; }
    NewProjectWindow* wizard() const { return wizard_; }

    Workstation* workstation() const { return workstation_; }
    Toolbox* toolbox() const { return toolbox_; }
    WorkstationCommands& commands() { return commands_; }
    Dialogs& dialogs() { return dialogWindows_; }
    ProjectController& projects() { return projects_; }
    Pages& pages() { return pages_; }
    LibraryTree& libraries() { return libraries_; }
    DebugRun& debugRun() { return debug_; }
    OutputJump& outputJump() { return jump_; }
    BreakpointPane& breakpointPane() { return breakpoints_; }
    EditingCommands& editing() { return editing_; }
    ScriptConversion& conversion() { return conversion_; }
    /// The file tree's context menu; its one item converts the .lua file clicked on.
    kit::KitMenu* fileTreeMenu() const { return fileTreeMenu_; }
    FindReplace& findReplace() { return find_; }
    LibraryViewer* libraryViewer() const { return libraryViewer_; }
    ColourPickerWindow* colourPicker() const { return colourPicker_; }
    FindInFilesWindow* findInFilesWindow() const { return findInFiles_; }
    /// What "撤销全部替换" puts back: every file the replacements of this run wrote.
    ReplaceJournal& replaceJournal() { return replaceJournal_; }
    ImageConverterWindow* imageConverter() const { return imageConverter_; }
    ImageSlicerWindow* imageSlicer() const { return imageSlicer_; }

private:
    /// Gives the file tree its context menu: "将 Lua 文件转换为方言" on a .lua file.
    void attachFileTreeMenu(QTreeWidget* tree);

    AppState& state_;
    DialogService& dialogs_;
    WorkstationCommands commands_;
    Dialogs dialogWindows_;
    QPointer<Workstation> workstation_;
    WorkstationPanes panes_;
    ProjectController projects_;
    Pages pages_;
    LibraryTree libraries_;
    DebugRun debug_;
    OutputJump jump_;
    BreakpointPane breakpoints_;
    EditingCommands editing_;
    ScriptConversion conversion_;
    QPointer<kit::KitMenu> fileTreeMenu_;
    FindReplace find_;
    QPointer<Toolbox> toolbox_;
    QPointer<NewProjectWindow> wizard_;
    QPointer<LibraryViewer> libraryViewer_;
    QPointer<ColourPickerWindow> colourPicker_;
    QPointer<FindInFilesWindow> findInFiles_;
    ReplaceJournal replaceJournal_;
    QPointer<ImageConverterWindow> imageConverter_;
    QPointer<ImageSlicerWindow> imageSlicer_;
};

}  // namespace qmr
