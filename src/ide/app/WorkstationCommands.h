// The operations that the workstation's menus, toolbar, shortcuts, start page and the toolbox run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qmr {

struct CommandRow;

/// Every command the workstation dispatches, by the name of its operation. Each
/// starts without a handler; the parts of the program that own an operation put
/// theirs in when they are set up. A command without a handler is shown disabled.
struct WorkstationCommands {
    using Command = std::function<void()>;

    // Projects.
    Command ChooseAndOpenProject;
    Command OpenSampleProject;
    Command CloseProject;
    std::function<void(int)> OpenHistoryProject;
    Command NewProjectCommand;
    Command OpenProjectFolder;
    /// Asks the workstation to close ("退出").
    Command CloseWorkstation;
    /// True when the workstation may close (unsaved work was dealt with); none: it may.
    std::function<bool()> QueryCloseWorkstation;

    // Editing.
    Command UndoEdit;
    Command RedoEdit;
    Command CutSelection;
    Command CopySelection;
    Command PasteClipboard;
    Command OpenFindWindow;
    Command OpenFindInFiles;
    Command CommentSelection;
    Command UncommentSelection;
    Command InsertLocal;
    Command InsertMember;
    Command InsertFunctionBody;
    Command InsertCurrentTime;
    Command IndentLine;
    Command OutdentLine;
    Command PreviousBookmark;
    Command NextBookmark;
    std::function<void(bool)> SetWordWrap;

    // Pages.
    Command NewDocument;
    Command OpenDocument;
    Command SavePage;
    Command SaveAllPages;
    Command RenamePage;
    Command ClosePage;

    // Build and run.
    Command StartDebug;
    Command StopRun;
    Command PublishCommand;
    /// Deletes the debug runner's temporary file; run when the workstation goes.
    Command DeleteRunnerFile;
    /// The next / previous output line that names a script line, shown (F4, Shift+F4).
    Command NextOutputLocation;
    Command PreviousOutputLocation;

    // Tools and help.
    Command OpenLibraryViewer;
    Command OpenBatchRename;
    Command OpenColourPicker;
    Command OpenImageSlicer;
    Command OpenImageConverter;
    Command LaunchParticleEditor;
    Command OpenWebSite;
    Command AboutWindow;
    Command SettingsDialog;

    /// Why the operation `name` cannot run now although it has a handler (a program it
    /// starts is not installed), or "" when it can; without this routine every bound one can.
    /// Menus and buttons show such a command disabled, with the reason as their tool tip.
    std::function<std::string(std::string_view name)> unavailable;

    /// Whether `name` is one of the operations above that a command-table row can name.
    static bool knows(std::string_view name);
    /// Whether the operation `name` has a handler; false for a name it does not know.
    bool has(std::string_view name) const;
    /// `unavailable` for `name`, or "" without that routine.
    std::string whyUnavailable(std::string_view name) const { return unavailable ? unavailable(name) : std::string(); }
    /// Runs `row`'s operation with the row's argument (a check button's with
    /// `checked`); does nothing when the operation has no handler.
    void run(const CommandRow& row, bool checked = false) const;
};

/// Runs `command` when it has a handler.
inline void runIfBound(const WorkstationCommands::Command& command) {
    if (command) command();
}

}  // namespace qmr
