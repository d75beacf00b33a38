// Document pages: one script a tab of the work tab, opened, marked, saved, renamed, closed.
#pragma once

#include <QObject>
#include <QWidget>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "editor/CodeAssist.h"
#include "platform/FileFingerprint.h"
#include "project/Breakpoints.h"
#include "script/PageDisk.h"
#include "shared/Codec.h"

class QFileSystemWatcher;
class QTimer;
class QTreeWidgetItem;

namespace qmr {
class EditorControl;
}

namespace qmr {

struct ProgramConfig;
struct OpenProject;
struct CompletionState;
class DialogService;
class EditorControl;
class EditorPanes;
namespace kit {
class KitWindow;
}

/// One open script.
struct DocumentPage {
    std::string path;  ///< "" for a new document; the file's own bytes, not necessarily UTF-8
    TextEncoding encoding = TextEncoding::Gbk;
    /// The file holds what the editor cannot show as it is (`unshowableScriptReason`):
    /// shown read-only and never written back.
    bool readOnly = false;
    /// The file as this page last read or wrote it: a change made elsewhere shows against it.
    FileFingerprint disk;
    /// The file's state the status bar last told of, so that one change is said once.
    FileFingerprint told;
    QPointer<QWidget> host;
    QPointer<EditorControl> editor;
    QTreeWidgetItem* outlineItem = nullptr;
    /// The page's name: its file's name decoded, or the one it was given ("新建文档.lua", a rename).
    QString name;
    /// The page holds changes not yet written; its tab caption shows them as "(*)" after the name.
    bool modified = false;
    /// The page's breakpoints as they were when its text was last read or written: closing
    /// the page without saving puts them back, since they belong to that text.
    std::vector<Breakpoint> savedBreakpoints;
};

/// The results of "文件已在别处修改" besides "取消" (`kResultCancel`).
enum DiskConflictAnswer {
    kResultUseDisk = 100,   ///< "用磁盘上的版本": the page takes the file's text
    kResultKeepMine = 101,  ///< "保留我的修改": the page is written over the file
};

class Pages : public QObject {
    Q_OBJECT
public:
    /// The pages live in the work tab of `panes`.
    Pages(ProgramConfig& config, OpenProject& openProject, CompletionState& typing, DialogService& dialogs,
          const EditorPanes& panes);

    /// Opens `path` as a page (nothing when it is open already); with `load`, its text.
    /// The caption shows the file name decoded (`displayName`); the page keeps `path`.
    /// A file the editor cannot show as it is (a zero byte, a precompiled chunk) opens
    /// read-only with a notice, its zero bytes shown as "␀".
    void OpenPage(const std::string& path, bool load);
    /// Makes `path` the current page (opening it when it is not open yet), puts the
    /// caret on `line` (from 1, clamped to the page) and marks that line for a moment.
    /// With `length` > 0 the `length` bytes from `column` (a byte offset into the line's
    /// UTF-8 text) are selected instead. False, and nothing shown, when the file
    /// cannot be read.
    bool ShowScriptAt(const std::string& path, int line, int column = 0, int length = 0);
    void NewDocument();
    void OpenDocument();
    /// Writes a page's text (punctuation cleaned) to its path, atomically, in the
    /// file's own encoding, and remembers the file as written; false when it cannot be
    /// written, with the reason in `error`. A read-only page is never written (false).
    bool WriteScriptFile(DocumentPage& page, std::string* error = nullptr);
    /// Saves the current page; a page without a path first asks for a file name in
    /// the project folder (cancelled: nothing happens). A file changed elsewhere since
    /// the page read it is not overwritten without asking (`askAboutChange`). Says
    /// whether it worked; a failure also writes its reason as an output line. A
    /// read-only page is not written; a notice says so.
    void SavePage();
    /// Saves every page that has a path, is not read-only and holds unsaved changes;
    /// unchanged pages are not written, and first follow their files (`CheckPagesOnDisk`).
    /// A page whose file changed elsewhere is asked about (`kind` All) or left for a
    /// later save with a word in the status bar (`kind` Autosave). A page that cannot be
    /// written becomes one output line. False when the user cancelled a question: the
    /// pages after it are not saved either, and what called for the save must stop.
    bool SaveAllPages(SaveKind kind = SaveKind::All);
    /// Looks at the files of the pages: a page without changes whose file changed
    /// elsewhere takes the file's text (keeping its caret line; one undoable step); a
    /// change to the file of a page with changes, or a file that is gone, is said once
    /// in the status bar. `thorough` reads every file; otherwise a file whose size and
    /// time are as they were is taken as unchanged. Nothing while a save is asking.
    void CheckPagesOnDisk(bool thorough = false);
    /// Runs `CheckPagesOnDisk` a moment later: a file watcher and the program's windows
    /// regaining the focus call it, and several calls in a row make one check.
    void scheduleDiskCheck();
    /// The watcher of the pages' files and their folders.
    QFileSystemWatcher* watcher() const { return watcher_; }
    /// Whether a page's text differs from what was last loaded or saved: any change
    /// (typed, pasted, dropped, replaced, undone or redone) since the editor's save
    /// point; undoing back to it is no change. Never for a read-only page.
    bool hasUnsavedChanges(int index) const;
    /// Before the project closes: asks once about every page with unsaved changes,
    /// listing them, to save ("是"), discard ("否") or keep the project open
    /// ("取消"). True when the project may close; false on cancel, on a file name
    /// not given or on a failed save.
    bool QueryClosePages();
    void RenamePage();
    void ClosePage();
    /// Destroys every page and leaves one empty tab (the project closed).
    void closeAll();
    /// Sets the current page's wrap mode and stores the setting.
    void SetWordWrap(bool on);

    /// "切换断点" (F9): sets or removes a breakpoint on the caret line of the current page
    /// (`toggleBreakpoint`).
    void ToggleBreakpoint();
    /// Sets or removes a breakpoint at `line` (from 1) of page `index` and writes the
    /// project's breakpoint file. A page not saved yet, or whose file lies outside the
    /// project folder, gets none: the status bar says why.
    void toggleBreakpoint(int index, int line);
    /// The path of page `index` relative to the project folder, as breakpoints name
    /// scripts; "" for a page without a file or with one outside the project folder.
    std::string relativePath(int index) const;
    /// Draws the breakpoint marks of every open page as the project's breakpoints are.
    void showBreakpointMarks();
    /// Writes the project's breakpoints to their file (nothing when they are as written);
    /// false, with an output line giving the reason, when that fails.
    bool saveBreakpoints();
    /// Told when the pages changed the project's breakpoints (a toggle; an edit moved or
    /// removed some).
    std::function<void()> breakpointsChanged = [] {};
    /// Told when the user's save (not the autosave) wrote the script `path` (absolute).
    std::function<void(const std::string& path)> scriptSaved = [](const std::string&) {};
    /// Points the yellow arrow at `line` (from 1) of the script `path` (relative to the
    /// project folder, or absolute), opening its page when needed and showing the line;
    /// the arrow leaves any other page. False, and no arrow anywhere, when the file cannot be read.
    bool showExecutionLine(const std::string& path, int line);
    /// Takes the yellow arrow away.
    void clearExecutionLine();

    int count() const { return static_cast<int>(pages_.size()); }
    /// The page open on the file `path` (as its listing gave it), or -1.
    int findPage(const std::string& path) const;
    /// Page `index` takes its file's text as it is now on disk (one undoable step, the
    /// page saved); false, the page as it was, when the file cannot be read.
    bool reloadFromDisk(int index);
    /// A word in the status bar.
    void tell(const std::string& text);
    const DocumentPage* page(int index) const;
    int currentIndex() const;
    EditorControl* currentEditor() const;
    QString caption(int index) const;
    kit::KitWindow* renameWindow() const { return renameWindow_; }
    /// The outline and completion of the pages.
    CodeAssist& assist() { return assist_; }

    /// Told of the caret line (from 1), column and line count of the current page.
    std::function<void(int, int, int)> onCaretStatus = [](int, int, int) {};
    /// Where output lines go (the output pane's `WriteOutput`).
    std::function<void(const std::string& text, int kind)> WriteOutput = [](const std::string&, int) {};
    /// Told of a file that saving a new document has created.
    std::function<void(const std::string& path)> fileCreated = [](const std::string&) {};
    /// Closes the project (closing its last page does).
    std::function<void()> CloseProject = [] {};

private:
    enum class SaveOutcome {
        Written,
        NotWritten,  ///< nothing to write, the disk's version taken, or left for later
        Failed,
        Cancelled,   ///< the user cancelled: whatever called for the save stops
    };
    /// Saves one page to its path (with the ".bak" copy when set), as `saveAction`
    /// decides for `kind`; a failure gives its reason.
    SaveOutcome saveOne(int index, SaveKind kind, std::string* reason);
    /// A page's save as the user asked for it: a page without a path first gets one
    /// (`choosePath`); a failed write says "位置错误！" and writes an output line.
    SaveOutcome saveAsking(int index);
    /// "文件已在别处修改": which version of the page's file wins. Enter takes the disk's,
    /// Escape cancels.
    int askAboutChange(int index);
    /// The bytes the page's text becomes in its file.
    std::string fileBytes(const DocumentPage& page) const;
    /// Gives the page the text of `bytes`, read from its file as `fingerprint`: one
    /// undoable step, the caret on its line and the view where it was, the page saved.
    void reloadPage(int index, const std::string& bytes, const FileFingerprint& fingerprint);
    /// Watches exactly the pages' files and folders (a file replaced by renaming drops
    /// out of the watch and is taken in again here).
    void refreshWatches();
    /// Asks where a page without a path is to be saved and gives it that path and
    /// caption; false when the user gives none.
    bool choosePath(int index);
    /// Tells of a failed save: an output line with the reason.
    void reportSaveFailure(int index, const std::string& reason);
    /// Gives the page `name` and draws its caption.
    void setName(int index, const QString& name);
    /// Draws the page's caption from its name and modified flag.
    void drawCaption(int index);
    /// Takes the page's modified flag from its editor, draws its caption and sets the
    /// project's modified flag from all pages.
    void showModified(int index);
    /// Sets the project's modified flag: 1 while any page holds unsaved changes.
    void noteProjectModified();
    /// The page of `editor`, or -1.
    int indexOf(const EditorControl* editor) const;
    /// Draws page `index`'s breakpoint marks from the project's breakpoints.
    void showBreakpointMarks(int index);
    /// Before page `index` goes: without its unsaved changes, its breakpoints go back to
    /// where they stood in the text it last read or wrote.
    void keepSavedBreakpoints(int index);
    /// The page's name (the caption without its mark); "" for an index that is no page.
    QString pageName(int index) const;
    /// The file in the project folder the ".bak" copy is taken from: the one the page's
    /// name names (a name that shows the page's own file name stands for that name's bytes).
    std::string backupSource(int index) const;

    ProgramConfig& config_;
    OpenProject& openProject_;
    DialogService& dialogs_;
    const EditorPanes& panes_;
    std::vector<DocumentPage> pages_;
    QPointer<kit::KitWindow> renameWindow_;
    CodeAssist assist_;
    QFileSystemWatcher* watcher_;
    QTimer* diskCheck_;
    int asking_ = 0;  ///< saves under way that may be asking the user
};

}  // namespace qmr
