// The operations that the workstation's menus, toolbar, shortcuts and start page run.
#pragma once

#include <functional>
#include <string>

namespace qmr {

/// Every command the workstation dispatches, by the name of its operation. Each
/// starts as doing nothing; the parts of the program that own an operation put
/// theirs in when they are set up.
struct WorkstationCommands {
    using Command = std::function<void()>;

    // Projects.
    Command ChooseAndOpenProject = [] {};
    Command OpenSampleProject = [] {};
    Command CloseProject = [] {};
    std::function<void(int)> OpenHistoryProject = [](int) {};
    Command NewProjectCommand = [] {};
    Command OpenProjectFolder = [] {};
    /// True when the workstation may close (unsaved work was dealt with).
    std::function<bool()> QueryCloseWorkstation = [] { return true; };

    // Editing.
    Command UndoEdit = [] {};
    Command RedoEdit = [] {};
    Command CutSelection = [] {};
    Command CopySelection = [] {};
    Command PasteClipboard = [] {};
    Command OpenFindWindow = [] {};
    Command CommentSelection = [] {};
    Command UncommentSelection = [] {};
    Command InsertLocal = [] {};
    Command InsertMember = [] {};
    Command InsertFunctionBody = [] {};
    Command InsertCurrentTime = [] {};
    Command IndentLine = [] {};
    Command OutdentLine = [] {};
    Command PreviousBookmark = [] {};
    Command NextBookmark = [] {};
    std::function<void(bool)> SetWordWrap = [](bool) {};

    // Pages.
    Command NewDocument = [] {};
    Command OpenDocument = [] {};
    Command SavePage = [] {};
    Command SaveAllPages = [] {};
    Command RenamePage = [] {};
    Command ClosePage = [] {};

    // Build and run.
    Command StartDebug = [] {};
    Command StopRun = [] {};
    Command PublishCommand = [] {};
    /// Deletes the debug runner's temporary file; run when the workstation goes.
    Command DeleteRunnerFile = [] {};

    // Tools and help.
    Command OpenLibraryViewer = [] {};
    Command OpenBatchRename = [] {};
    Command OpenColourPicker = [] {};
    Command OpenImageSlicer = [] {};
    Command OpenImageConverter = [] {};
    Command LaunchParticleEditor = [] {};
    Command OpenWebSite = [] {};
    Command AboutWindow = [] {};
    Command SettingsDialog = [] {};

    /// The command of a shortcut-table name ("SavePage"), or nullptr.
    const Command* byName(const std::string& name) const;
};

}  // namespace qmr
