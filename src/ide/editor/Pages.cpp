// Document pages on the work tab.
#include "editor/Pages.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWindow>
#include <QTimer>
#include <QTreeWidget>

#include <set>

#include "app/ProgramConfig.h"
#include "project/OpenProject.h"
#include "script/Completion.h"
#include "app/ProgramVersion.h"
#include "editor/EditorPanes.h"
#include "editor/EditingCommands.h"
#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "project/Project.h"
#include "run/ProjectCheck.h"
#include "script/ScriptText.h"
#include "shared/Files.h"

namespace qmr {

namespace {

// The mark is appended to the caption only. RenamePage strips any copy of it from a typed name, so
// it never becomes part of DocumentPage::name.
const QString kModifiedMark = QStringLiteral("(*)");

/// The tab caption that shows `page`: its name, marked while it holds unsaved changes.
QString captionOf(const DocumentPage& page) { return page.modified ? page.name + kModifiedMark : page.name; }

/// How long a status bar word about a file stays.
constexpr int kTellMs = 20000;

/// A script's bytes as the editor shows them.
struct ShownText {
    DecodedText decoded;     ///< the text, its encoding and the bytes kept as they were
    std::string unshowable;  ///< why the editor cannot show it as it is ("": it can)
};

ShownText shownText(const std::string& raw) {
    ShownText shown{decodeText(raw), unshowableScriptReason(raw)};
    if (!shown.unshowable.empty()) {
        // The editor's text would end at a zero byte: each is shown where it stands.
        std::string text;
        text.reserve(shown.decoded.text.size());
        for (const char c : shown.decoded.text) {
            if (c == '\0') text += "␀";
            else text += c;
        }
        shown.decoded.text = std::move(text);
    }
    return shown;
}

/// The path as Qt names files, or "" when Qt cannot name it (bytes that are not UTF-8).
QString qtPath(const std::string& path) {
    // Round trip: the bytes are decoded into a QString and encoded back. Any difference means Qt
    // would name some other file, so "" is returned and refreshWatches skips that path.
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    return QFile::encodeName(name).toStdString() == path ? name : QString();
}

/// A page's host: whatever size the workstation gives it, its editor fills it.
class PageHost : public QWidget {
public:
    explicit PageHost(QWidget* parent) : QWidget(parent) {
        kit::nameControl(this, QStringLiteral("页面载体"));
        setProperty("pageHost", true);
    }

protected:
    // Every child widget, in practice the page's editor, is given the host's full rectangle on
    // each resize.
    void resizeEvent(QResizeEvent*) override {
        for (QObject* child : children())
            if (auto* widget = qobject_cast<QWidget*>(child)) widget->setGeometry(0, 0, width(), height());
    }
};

}  // namespace

// The watcher and the timer are children of this object, so they are deleted with it.
Pages::Pages(ProgramConfig& config, OpenProject& openProject, CompletionState& typing,
             DialogService& dialogs, const EditorPanes& panes)
    : config_(config), openProject_(openProject), dialogs_(dialogs), panes_(panes), assist_(openProject,
      typing, *this, panes_),
      watcher_(new QFileSystemWatcher(this)), diskCheck_(new QTimer(this)) {
    // Editors and git replace a file in several steps: one look once they are done.
    diskCheck_->setSingleShot(true);
    // Each scheduleDiskCheck restarts this single-shot timer. A burst of notifications therefore
    // produces one CheckPagesOnDisk call, 150 ms after the last of them.
    diskCheck_->setInterval(150);
    connect(diskCheck_, &QTimer::timeout, this, [this] { CheckPagesOnDisk(); });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // A file replaced by renaming leaves the watch on the old one: it is taken in
        // again, as the file now at the path, by the check.
        watcher_->removePath(path);
        scheduleDiskCheck();
    });
    // A folder change also schedules a check. A watched file that vanishes is noticed this way,
    // because the watch on the file itself is gone.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &Pages::scheduleDiskCheck);
    // Coming back to the program is when a change made in another one is to be seen.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // The window is null when the program loses focus, so only regaining focus schedules a
        // check.
        if (window) scheduleDiskCheck();
    });
}

// Null for any index outside [0, count()).
const DocumentPage* Pages::page(int index) const {
    return index >= 0 && index < count() ? &pages_[static_cast<std::size_t>(index)] : nullptr;
}

// An empty path never matches, so new unsaved documents are never found and any number of them can
// be open at once.
int Pages::findPage(const std::string& path) const {
    for (int i = 0; i < count(); ++i)
        if (!path.empty() && pages_[static_cast<std::size_t>(i)].path == path) return i;
    return -1;
}

// Nothing changes when the file cannot be read. A successful reload takes the watches again, since
// the file may have been replaced.
bool Pages::reloadFromDisk(int index) {
    if (!page(index)) return false;
    const DiskFile now = readDiskFile(pages_[static_cast<std::size_t>(index)].path);
    if (!now.bytes) return false;
    reloadPage(index, *now.bytes, now.fingerprint);
    refreshWatches();
    return true;
}

// Tab index and page index are the same number, because OpenPage adds a tab and its page together
// and ClosePage removes both at one index. A tab beyond the pages gives -1.
int Pages::currentIndex() const {
    kit::TabControl* tabs = panes_.workTab();
    if (!tabs || pages_.empty()) return -1;
    const int index = tabs->currentIndex();
    return index < count() ? index : -1;
}

EditorControl* Pages::currentEditor() const {
    const DocumentPage* p = page(currentIndex());
    return p ? p->editor : nullptr;
}

// The caption as drawn, including the "(*)" mark.
QString Pages::caption(int index) const {
    kit::TabControl* tabs = panes_.workTab();
    return tabs ? tabs->tabBar()->tabText(index) : QString();
}

QString Pages::pageName(int index) const {
    const DocumentPage* p = page(index);
    return p ? p->name : QString();
}

// An index out of range is ignored. Otherwise the name changes and the caption is drawn again with
// the current mark.
void Pages::setName(int index, const QString& name) {
    if (index < 0 || index >= count()) return;
    pages_[static_cast<std::size_t>(index)].name = name;
    drawCaption(index);
}

// No range check here: callers pass an index that already has a page.
void Pages::drawCaption(int index) {
    if (kit::TabControl* tabs = panes_.workTab())
        tabs->tabBar()->setTabText(index, captionOf(pages_[static_cast<std::size_t>(index)]));
}

bool Pages::ShowScriptAt(const std::string& path, int line, int column, int length) {
    if (!panes_.workTab() || path.empty()) return false;
    auto find = [this, &path] {
        for (std::size_t i = 0; i < pages_.size(); ++i)
            if (pages_[i].path == path) return static_cast<int>(i);
        return -1;
    };
    int index = find();
    if (index < 0) {
        // The read is checked first, so an unreadable path does not leave an empty page open.
        if (!readFileBytes(path)) return false;
        OpenPage(path, true);
        index = find();
        // OpenPage adds nothing while there is no owner window.
        if (index < 0) return false;
    }
    panes_.workTab()->setCurrentIndex(index);
    EditorControl* editor = pages_[static_cast<std::size_t>(index)].editor;
    if (!editor) return false;
    using Sci = QsciScintilla;
    const long lineIndex = std::clamp(line, 1, std::max(1, editor->lines())) - 1;
    const long lineStart = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lineIndex));
    const long lineEnd = editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lineIndex));
    editor->SendScintilla(Sci::SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(lineIndex));
    if (length > 0) {
        // On a line spanning positions 40 to 60, column 5 with length 100 selects from 45 to 60.
        const long from = std::clamp<long>(lineStart + column, lineStart, lineEnd);
        const long to = std::clamp<long>(from + length, from, lineEnd);
        editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(from), to);
    } else {
        editor->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(lineStart));
    }
    editor->SendScintilla(Sci::SCI_SCROLLCARET);
    // A line shown from elsewhere (an output line, a search hit) stands out until the
    // eye has found it: a box under the text, which the caret line does not cover.
    constexpr long kShownIndicator = 9;
    editor->SendScintilla(Sci::SCI_INDICSETSTYLE, kShownIndicator, static_cast<long>(Sci::INDIC_FULLBOX));
    editor->SendScintilla(Sci::SCI_INDICSETFORE, kShownIndicator, QColor(255, 170, 60));
    editor->SendScintilla(Sci::SCI_INDICSETALPHA, kShownIndicator, 150L);
    editor->SendScintilla(Sci::SCI_INDICSETUNDER, kShownIndicator, 1L);
    editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, kShownIndicator);
    const long documentLength = editor->SendScintilla(Sci::SCI_GETLENGTH);
    // The indicator is cleared from the whole page first, so only the newest line shown stays
    // marked.
    editor->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, documentLength);
    const long nextLine = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lineIndex + 1));
    // A line past the last gives no position after lineStart, so the mark on the last line runs to
    // the page's end. The fill is at least one position long.
    const long shownEnd = nextLine > lineStart ? nextLine : documentLength;
    editor->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(lineStart),
                          std::max(shownEnd - lineStart, 1L));
    // The timer's context is the editor and the lambda holds a QPointer to it, so an editor closed
    // within the 1.5 s is never touched.
    QPointer<EditorControl> guard(editor);
    QTimer::singleShot(1500, editor, [guard] {
        if (!guard) return;
        // The current indicator is set again, because other calls may have changed it during the
        // 1.5 s.
        guard->SendScintilla(Sci::SCI_SETINDICATORCURRENT, kShownIndicator);
        guard->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, guard->SendScintilla(Sci::SCI_GETLENGTH));
    });
    editor->setFocus();
    return true;
}

// Nothing happens without an owner window, or when a page already has this path; in that case the
// existing page is not made current either. The page is appended before loading, so pages_.back()
// is this page and count() - 1 is its index for the rest of the method.
void Pages::OpenPage(const std::string& path, bool load) {
    QWidget* w = panes_.owner();
    if (!w) return;
    if (!path.empty())
        for (const DocumentPage& p : pages_)
            if (p.path == path) return;
    kit::TabControl* tabs = panes_.workTab();
    const QString name = QString::fromStdString(displayName(fileNameOf(path)));
    int index;
    // closeAll leaves exactly one tab with an empty caption, and the first page to open afterwards
    // takes that tab.
    if (pages_.empty() && tabs->count() > 0 && tabs->tabBar()->tabText(0).isEmpty()) {
        index = 0;  // the empty tab left by a closed project
        tabs->tabBar()->setTabText(0, name);
    } else {
        tabs->addPage(name);
        index = tabs->count() - 1;
    }
    DocumentPage p;
    p.path = path;
    p.name = name;
    p.host = new PageHost(tabs->page(index));
    p.host->setGeometry(5, 28, tabs->width() - 12, tabs->height() - 32);
    p.host->show();
    const bool wrap = config_.readConfig(config::WordWrap) == "1";
    auto* editor = new EditorControl(p.host, wrap);
    p.editor = editor;
    editor->show();
    // Each typed character goes to code assistance first. A line break is then indented.
    editor->onCharAdded = [this, editor](int ch) {
        assist_.CharAdded(editor);
        if (isLineBreakTyped(*editor, ch)) AutoIndent(*editor);
    };
    // The editor's save point is the one record of unsaved changes: every change to
    // the text (typed, pasted, dropped, replaced, undone, redone) leaves or reaches it.
    connect(editor, &QsciScintilla::modificationChanged, this, [this, editor] {
        // The page is looked up by its editor each time, because indexes shift as pages close.
        for (int i = 0; i < count(); ++i)
            if (pages_[static_cast<std::size_t>(i)].editor == editor) showModified(i);
    });
    editor->onCompletionChosen = [this, editor](const std::string& item) { assist_.AcceptCompletion(editor, item); };
    // indexOf is called at click time for the same reason.
    editor->onBreakpointMarginClick = [this, editor](int line) { toggleBreakpoint(indexOf(editor), line); };
    editor->onBreakpointMarksMoved = [this, editor](const std::vector<LineMove>& moves) {
        const std::string path = relativePath(indexOf(editor));
        // An empty relative path means an unsaved document or a file outside the project folder.
        // Moves on such a page are not recorded.
        if (path.empty()) return;
        openProject_.breakpoints.moveLines(path, moves);
        breakpointsChanged();
    };
    editor->onCaretStatus = [this](int line, int column, int lines) { onCaretStatus(line, column, lines); };
    pages_.push_back(p);
    tabs->setCurrentIndex(index);
    if (load) {
        const DiskFile file = readDiskFile(path);
        // A file that cannot be read opens as an empty page. The page still takes the fingerprint
        // that readDiskFile gave.
        const ShownText shown = shownText(file.bytes.value_or(std::string()));
        const std::string& unshowable = shown.unshowable;
        const DecodedText& text = shown.decoded;
        DocumentPage& opened = pages_.back();
        // The known and the reported fingerprints start out equal, so the loaded state is never
        // announced as a change made elsewhere.
        opened.disk = opened.told = file.fingerprint;
        opened.encoding = text.encoding;
        opened.readOnly = !unshowable.empty();
        editor->setText(QString::fromStdString(text.text));
        editor->adoptLineEnding();
        // This must come after setText. The undo buffer is emptied so undo cannot remove the
        // loaded text, and the save point makes the page count as unmodified.
        editor->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
        editor->SendScintilla(QsciScintilla::SCI_SETSAVEPOINT);
        editor->setReadOnly(opened.readOnly);
        if (opened.readOnly)
            kit::KitMessageBox(dialogs_, w,
                               "文件 " + displayName(path) + " " + unshowable +
                                   "，编辑器无法如实显示，已以只读方式打开；这个页面不会写回文件。",
                               kBoxOk, config_.MessageTitle, kIconInformation);
        else if (text.encoding == TextEncoding::Latin1 || text.standIns > 0)
            kit::KitMessageBox(dialogs_, w,
                               "文件 " + displayName(path) + " 中有 " + std::to_string(text.standIns) +
                                   " 个字节既不是 GBK 也不是 UTF-8 编码，已原样保留；保存时这些字节保持不变。",
                               kBoxOk, config_.MessageTitle, kIconInformation);
        assist_.BuildOutline(opened, name);
        refreshWatches();
        // count() - 1 is the page just opened, because it was appended last.
        showBreakpointMarks(count() - 1);
        // The breakpoints of the file as loaded become the ones that belong to its text as
        // written.
        opened.savedBreakpoints = openProject_.breakpoints.inFile(relativePath(count() - 1));
    }
    editor->setFocus();
}

// The new page has path "", so it is never matched or watched, and its first save goes through
// choosePath.
void Pages::NewDocument() {
    if (!openProject_.project.isOpen()) return;
    OpenPage("", false);
    setName(count() - 1, QStringLiteral("新建文档.lua"));
}

// A cancelled dialog or an empty choice opens nothing.
void Pages::OpenDocument() {
    if (!openProject_.project.isOpen()) return;
    auto path = dialogs_.chooseFile({panes_.owner(), false, "请选择工程文档", "工程代码文件(*.lua)|*.lua|",
                                     openProject_.project.folder, ""});
    if (path && !path->empty()) OpenPage(*path, true);
}

void Pages::showModified(int index) {
    DocumentPage& p = pages_[static_cast<std::size_t>(index)];
    // A read-only page never counts as modified, so it is never offered for saving.
    p.modified = p.editor && !p.readOnly && p.editor->SendScintilla(QsciScintilla::SCI_GETMODIFY) != 0;
    drawCaption(index);
    noteProjectModified();
}

// The project counts as modified exactly when some page is.
void Pages::noteProjectModified() {
    bool anyModified = false;
    for (int i = 0; i < count(); ++i) anyModified |= hasUnsavedChanges(i);
    openProject_.project.modified = anyModified;
}

std::string Pages::fileBytes(const DocumentPage& p) const {
    if (!p.editor) return {};
    // The editor's text is a UTF-8 std::string, taken after cleanPunctuation.
    const std::string text = cleanPunctuation(p.editor->text().toStdString());
    bool exact = true;
    // The text is encoded back into the encoding the file was read in. If a character is missing
    // there, as a character GBK lacks on a GBK page, the whole file is written as UTF-8 instead.
    std::string bytes = encodeText(text, p.encoding, &exact);
    // A character the file's encoding cannot hold would be lost: write UTF-8 then,
    // which the program reads back as it was typed.
    return exact ? bytes : text;
}

// A page that is read-only or has no path fails, with the reason given in `error`.
bool Pages::WriteScriptFile(DocumentPage& p, std::string* error) {
    if (!p.editor) return false;
    if (p.readOnly) {
        if (error) *error = "页面是只读的";
        return false;
    }
    if (p.path.empty()) {
        if (error) *error = "尚未指定保存位置";
        return false;
    }
    const std::string bytes = fileBytes(p);
    // The same bytes already on disk: nothing to write.
    const auto current = readFileBytes(p.path);
    if (!(current && *current == bytes) && !writeFileAtomic(p.path, bytes, error)) return false;
    // What the page wrote itself is no change made elsewhere.
    p.disk = p.told = fingerprintOf(p.path, bytes);
    return true;
}

// Compares the disk file with the page's last known fingerprint and text, and lets saveAction
// choose between skipping, postponing, asking and writing.
Pages::SaveOutcome Pages::saveOne(int index, SaveKind kind, std::string* reason) {
    DocumentPage& p = pages_[static_cast<std::size_t>(index)];
    const DiskFile now = readDiskFile(p.path);
    const DiskChange change = diskChange(p.disk, now, fileBytes(p));
    switch (saveAction(change, hasUnsavedChanges(index), kind)) {
        case SaveAction::Skip: return SaveOutcome::NotWritten;
        case SaveAction::Postpone:
            // Recording the fingerprint as reported keeps CheckPagesOnDisk from telling about the
            // same change a second time.
            p.told = now.fingerprint;
            tell("文件已在别处修改，自动保存没有写入：" + displayName(fileNameOf(p.path)) + "（保存时会询问用哪个版本）");
            return SaveOutcome::NotWritten;
        case SaveAction::Ask:
            switch (askAboutChange(index)) {
                case kResultUseDisk:
                    reloadPage(index, *now.bytes, now.fingerprint);
                    tell("已载入磁盘上的版本：" + displayName(fileNameOf(p.path)));
                    return SaveOutcome::NotWritten;
                case kResultKeepMine: break;
                default: return SaveOutcome::Cancelled;
            }
            break;
        case SaveAction::Write: break;
    }
    // With backups on, the file currently on disk is copied to its ".bak" before it is
    // overwritten. When that file cannot be read, no backup is made.
    if (config_.settings.backupOnSave == "1") {
        const std::string from = backupSource(index);
        if (auto bytes = readFileBytes(from)) writeFileAtomic(from + ".bak", *bytes);
    }
    if (!WriteScriptFile(p, reason)) return SaveOutcome::Failed;
    // The save point is set only after a successful write, which clears the modified state through
    // modificationChanged and showModified.
    p.editor->SendScintilla(QsciScintilla::SCI_SETSAVEPOINT);
    showModified(index);
    refreshWatches();
    // The breakpoints now belong to the text as written.
    p.savedBreakpoints = openProject_.breakpoints.inFile(relativePath(index));
    saveBreakpoints();
    // The autosave keeps a copy; only the user's own save is news for a running game.
    if (kind != SaveKind::Autosave) scriptSaved(p.path);
    return SaveOutcome::Written;
}

// Returns kResultUseDisk, kResultKeepMine or kResultCancel. saveOne treats any other result as a
// cancel.
int Pages::askAboutChange(int index) {
    const DocumentPage& p = pages_[static_cast<std::size_t>(index)];
    // The disk's version is the default, as asked of this question; Escape and the
    // close button cancel, so that nothing is lost by either.
    return kit::KitMessageBox(
        dialogs_, panes_.owner(),
        "文件已在别处修改：" + displayName(p.path) +
            "\r\n页面“" + pageName(index).toStdString() +
            "”读入或保存之后，这个文件被别的程序改写过。\r\n"
            "“用磁盘上的版本”：页面载入磁盘上的文件，放弃页面中的修改（可以撤销）；\r\n"
            "“保留我的修改”：用页面中的文字覆盖磁盘上的文件；\r\n"
            "“取消”：不保存，也不继续运行或关闭。",
        {{"用磁盘上的版本", kResultUseDisk}, {"保留我的修改", kResultKeepMine}, {"取消", kResultCancel}},
        config_.MessageTitle, kIconWarning, kResultUseDisk, kResultCancel);
}

void Pages::reloadPage(int index, const std::string& bytes, const FileFingerprint& fingerprint) {
    using Sci = QsciScintilla;
    DocumentPage& p = pages_[static_cast<std::size_t>(index)];
    EditorControl* editor = p.editor;
    if (!editor) return;
    const ShownText shown = shownText(bytes);
    const long caret = editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long line = editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long column = editor->SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(caret));
    const long firstVisible = editor->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    // Replacing the whole text would take every mark with it: the breakpoints stay on their lines.
    const std::string path = relativePath(index);
    std::vector<Breakpoint> kept = openProject_.breakpoints.inFile(path);
    // A read-only page is made writable for the replacement, because the target cannot be replaced
    // otherwise. Its read-only state is set again afterwards from the new bytes.
    editor->setReadOnly(false);
    // One step that undo takes back, as editors do when a file is reloaded.
    editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    editor->SendScintilla(Sci::SCI_SETTARGETRANGE, 0UL, editor->SendScintilla(Sci::SCI_GETLENGTH));
    editor->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(shown.decoded.text.size()),
                          shown.decoded.text.c_str());
    editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
    editor->adoptLineEnding();
    const long lastLine = std::max(0L, static_cast<long>(editor->lines()) - 1);
    const long newLine = std::min(line, lastLine);
    editor->SendScintilla(Sci::SCI_GOTOPOS,
                          editor->SendScintilla(Sci::SCI_FINDCOLUMN, static_cast<unsigned long>(newLine), column));
    editor->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstVisible));
    // The save point after the replacement makes the reloaded text count as unmodified, while undo
    // can still bring back the old text.
    editor->SendScintilla(Sci::SCI_SETSAVEPOINT);
    p.encoding = shown.decoded.encoding;
    p.readOnly = !shown.unshowable.empty();
    editor->setReadOnly(p.readOnly);
    p.disk = p.told = fingerprint;
    showModified(index);
    if (!path.empty()) {
        // Breakpoint lines are 1-based, so a breakpoint on any line after the new last line is
        // dropped.
        std::erase_if(kept, [editor](const Breakpoint& b) { return b.line > editor->lines(); });
        openProject_.breakpoints.replaceFile(path, kept);
        p.savedBreakpoints = kept;
        showBreakpointMarks(index);
        breakpointsChanged();
    }
}

// Shows the text in the status bar for kTellMs (20 s), when a status bar exists.
void Pages::tell(const std::string& text) {
    if (kit::StatusBar* bar = panes_.statusBar()) bar->showMessage(QString::fromStdString(text), kTellMs);
}

// Checks are scheduled only while a project is open and pages exist.
void Pages::scheduleDiskCheck() {
    if (openProject_.project.isOpen() && !pages_.empty()) diskCheck_->start();
}

// Collects the wanted paths: every page file that exists, and its folder. It then removes watches
// that are no longer wanted and adds the missing ones, so watches on unchanged paths stay in
// place.
void Pages::refreshWatches() {
    std::set<QString> wanted;
    for (const DocumentPage& p : pages_) {
        if (p.path.empty()) continue;
        // A file that is gone is seen again through its folder.
        if (const QString file = qtPath(p.path); !file.isEmpty() && isRegularFile(p.path)) wanted.insert(file);
        std::string folder = folderOf(p.path);
        // The last character of folderOf's result is dropped whenever it is longer than one. The
        // watch list is compared against these exact strings.
        if (folder.size() > 1) folder.pop_back();
        if (const QString name = qtPath(folder); !name.isEmpty() && isDirectory(folder)) wanted.insert(name);
    }
    QStringList gone;
    for (const QString& path : watcher_->files() + watcher_->directories())
        if (!wanted.contains(path)) gone << path;
    if (!gone.isEmpty()) watcher_->removePaths(gone);
    QStringList added;
    const QStringList watched = watcher_->files() + watcher_->directories();
    for (const QString& path : wanted)
        if (!watched.contains(path)) added << path;
    if (!added.isEmpty()) watcher_->addPaths(added);
}

// A thorough check reads every page's file. Otherwise files that looksUnchanged accepts are
// skipped. noticeAction chooses, from the change and the page's unsaved state, to do nothing,
// reload, or tell.
void Pages::CheckPagesOnDisk(bool thorough) {
    if (!openProject_.project.isOpen()) return;
    // A save that is asking decides about the pages itself; look again afterwards.
    if (asking_ > 0) {
        scheduleDiskCheck();
        return;
    }
    std::vector<std::string> said;
    for (int i = 0; i < count(); ++i) {
        DocumentPage& p = pages_[static_cast<std::size_t>(i)];
        if (p.path.empty() || !p.editor) continue;
        if (!thorough && looksUnchanged(p.path, p.disk)) continue;
        const DiskFile now = readDiskFile(p.path);
        // A read-only page shows stand-ins for bytes: it never holds the file's own text.
        const std::string bytes = p.readOnly ? std::string() : fileBytes(p);
        const DiskChange change =
            diskChange(p.disk, now, p.readOnly ? std::nullopt : std::optional<std::string_view>(bytes));
        const std::string name = displayName(fileNameOf(p.path));
        switch (noticeAction(change, hasUnsavedChanges(i))) {
            case NoticeAction::None:
                // The known fingerprint moves only when nothing differs, so a page with unsaved
                // changes keeps the fingerprint it last read or wrote.
                if (change == DiskChange::None) p.disk = now.fingerprint;
                break;
            case NoticeAction::Reload:
                reloadPage(i, *now.bytes, now.fingerprint);
                said.push_back("已重新载入在别处修改的文件：" + name);
                break;
            case NoticeAction::TellChanged:
                // `told` holds the last fingerprint reported, so each outside change is told once
                // rather than on every check.
                if (p.told == now.fingerprint) break;
                p.told = now.fingerprint;
                said.push_back("文件已在别处修改：" + name + "（页面中有未保存的修改，保存时会询问用哪个版本）");
                break;
            case NoticeAction::TellGone:
                if (p.told == now.fingerprint) break;
                p.told = now.fingerprint;
                said.push_back("文件已不在磁盘上：" + name + "（页面保留其文字）");
                break;
        }
    }
    refreshWatches();
    if (said.empty()) return;
    std::string text;
    // All messages from one check share one status bar line, separated by "；".
    for (const std::string& part : said) text += (text.empty() ? "" : "；") + part;
    tell(text);
}

// Uses the file's own name when it still matches the page's name. Otherwise the page's name is
// used: a page named "b.lua" on file "a.lua" backs up projectFolder/b.lua.
std::string Pages::backupSource(int index) const {
    const std::string name = pageName(index).toStdString();
    const std::string own = fileNameOf(pages_[static_cast<std::size_t>(index)].path);
    return openProject_.project.folder + "/" + (!own.empty() && displayName(own) == name ? own : name);
}

bool Pages::choosePath(int index) {
    QWidget* w = panes_.owner();
    auto chosen = dialogs_.chooseFile({w, true, "保存文档", "工程代码文件(*.lua)|*.lua|", openProject_.project.folder,
                                       pageName(index).toStdString()});
    if (!chosen || chosen->empty()) return false;
    // withScriptExtension may change the chosen name, and the checks below run on the result.
    const std::string path = withScriptExtension(*chosen);
    // Two pages on one file would overwrite each other's work.
    for (const DocumentPage& other : pages_)
        if (other.path == path) {
            kit::KitMessageBox(dialogs_, w, "文件 " + displayName(path) + " 已在另一个页面中打开。", kBoxOk,
                               config_.MessageTitle, kIconError);
            return false;
        }
    // The dialog asked about the name as typed; the completed name may be taken.
    if (path != *chosen && isRegularFile(path) &&
        kit::KitMessageBox(dialogs_, w, "文件 " + displayName(path) + " 已经存在，是否覆盖？", kBoxYesNo,
                           config_.MessageTitle, kIconError, kResultNo) != kResultYes)
        return false;
    pages_[static_cast<std::size_t>(index)].path = path;
    // Whatever is there now, the user chose to replace it.
    pages_[static_cast<std::size_t>(index)].disk = readDiskFile(path).fingerprint;
    setName(index, QString::fromStdString(displayName(fileNameOf(path))));
    return true;
}

// The output line names the file when there is one, and otherwise the page's name.
void Pages::reportSaveFailure(int index, const std::string& reason) {
    const DocumentPage& p = pages_[static_cast<std::size_t>(index)];
    WriteOutput("文档未能保存：" + (p.path.empty() ? pageName(index).toStdString() : displayName(p.path)) + "（" +
                    reason + "）",
                kOutputCompile);
}

bool Pages::hasUnsavedChanges(int index) const {
    const DocumentPage* p = page(index);
    return p && p->modified;
}

// A new document must get a path first, and a cancelled dialog cancels the save. Whether the file
// existed is noted before the write, so fileCreated is called only for a file this save made.
Pages::SaveOutcome Pages::saveAsking(int index) {
    if (pages_[static_cast<std::size_t>(index)].path.empty() && !choosePath(index)) return SaveOutcome::Cancelled;
    const std::string path = pages_[static_cast<std::size_t>(index)].path;
    const bool existed = isRegularFile(path);
    std::string reason;
    // asking_ is raised for the length of the save and its questions. Disk checks are postponed
    // while it is raised, and saves of every kind other than autosave report failure.
    ++asking_;
    const SaveOutcome outcome = saveOne(index, SaveKind::Page, &reason);
    --asking_;
    if (outcome == SaveOutcome::Failed) {
        // The message box names no reason; the reason goes to the output.
        kit::KitMessageBox(dialogs_, panes_.owner(), "位置错误！", kBoxOk, "Qmr 程序提示！", kIconError);
        reportSaveFailure(index, reason);
    }
    if (outcome == SaveOutcome::Written && !existed) fileCreated(path);
    return outcome;
}

void Pages::SavePage() {
    if (!openProject_.project.isOpen()) return;
    const int index = currentIndex();
    if (index < 0) return;
    // Read-only pages are refused here with a message rather than reaching saveOne.
    if (const DocumentPage& p = pages_[static_cast<std::size_t>(index)]; p.readOnly) {
        kit::KitMessageBox(dialogs_, panes_.owner(), "该页面是只读的，没有写回文件：" + displayName(p.path), kBoxOk,
                           config_.MessageTitle, kIconInformation);
        return;
    }
    // Success is announced only for an actual write. NotWritten, Cancelled and Failed end quietly
    // here, because saveAsking has already reported a failure.
    if (saveAsking(index) != SaveOutcome::Written) return;
    kit::KitMessageBox(dialogs_, panes_.owner(), "当前文档保存成功！", kBoxOk, "Qmr 程序提示！", kIconInformation);
}

// Returns false only when a save was cancelled, or when a save other than autosave comes in while
// another save is asking. Failed pages are reported, and the loop goes on to the rest.
bool Pages::SaveAllPages(SaveKind kind) {
    if (!openProject_.project.isOpen()) return true;
    // Only the autosave timer can come in while a save is asking; it waits for its next turn.
    if (asking_ > 0) return kind == SaveKind::Autosave;
    // Pages that are not written follow their files first: a run then sees the
    // scripts as they are on disk.
    CheckPagesOnDisk(true);
    bool failed = false;
    bool cancelled = false;
    ++asking_;
    for (int i = 0; i < count() && !cancelled; ++i) {
        // A new document waits for its own save, which asks for a name; a read-only
        // page is never written.
        if (const DocumentPage& p = pages_[static_cast<std::size_t>(i)]; !p.path.empty() && !p.readOnly) {
            std::string reason;
            const SaveOutcome outcome = saveOne(i, kind, &reason);
            if (outcome == SaveOutcome::Failed) {
                reportSaveFailure(i, reason);
                failed = true;
            }
            cancelled = outcome == SaveOutcome::Cancelled;
        }
    }
    --asking_;
    kit::StatusBar* bar = panes_.statusBar();
    // The tooltip changes only when every page was written or skipped without failure.
    if (!failed && !cancelled && bar && bar->paneCount() > 0)
        bar->setPaneToolTip(0, QStringLiteral("[自动备份]:当前工程保存成功！"));
    return !cancelled;
}

// Returns true when the project may close. "否" discards every change, "是" saves each unsaved page
// in turn, and anything else keeps the project open.
bool Pages::QueryClosePages() {
    std::vector<int> unsaved;
    std::string list;
    for (int i = 0; i < count(); ++i)
        if (hasUnsavedChanges(i)) {
            unsaved.push_back(i);
            list += "    " + pageName(i).toStdString() + "\r\n";
        }
    if (unsaved.empty()) return true;
    QWidget* w = panes_.owner();
    // "是" is the default: Enter keeps the work; "否" would throw it away.
    const int answer = kit::KitMessageBox(
        dialogs_, w,
        "以下页面的修改尚未保存：\r\n" + list + "是否保存？\r\n“是”保存后关闭工程，“否”放弃修改，“取消”不关闭工程。",
        kBoxYesNoCancel, config_.MessageTitle, kIconNone, kResultYes);
    if (answer == kResultNo) return true;
    if (answer != kResultYes) return false;
    // A page that kept the disk's version instead has nothing left to save.
    for (const int i : unsaved) {
        const SaveOutcome outcome = saveAsking(i);
        // The first page that is cancelled or fails keeps the project open. Pages after it are not
        // saved.
        if (outcome == SaveOutcome::Cancelled || outcome == SaveOutcome::Failed) return false;
    }
    return true;
}

// Only one rename window exists at a time. The window has no parent, and "应用" renames the page
// that is current at the time of the click, not necessarily the one that was current when the
// window opened.
void Pages::RenamePage() {
    const int index = currentIndex();
    if (renameWindow_ || index < 0) return;
    auto* window = new kit::KitWindow(nullptr, QStringLiteral("新的文档名称") + QString::fromUtf8(kProductCaptionSuffix), std::nullopt, 270, 88,
                                      false);
    kit::nameControl(window, QStringLiteral("新的文档名称"));
    window->AttachSkin(kit::backgroundColour(), kit::kCaptionStandard);
    window->SetCloseEffect(7);
    QLineEdit* edit = kit::createEdit(window, 40, 40, 100, 28, captionOf(pages_[static_cast<std::size_t>(index)]));
    kit::nameControl(edit, QStringLiteral("文档名称"));
    auto* apply = kit::createButton(window, 150, 40, 80, 28, QStringLiteral("应用"));
    apply->BindEvent(kit::kEventClick, [this, edit] {
        const int current = currentIndex();
        if (current < 0) return;
        // The mark is the page's state, not part of its name: one typed in is dropped.
        setName(current, edit->text().remove(kModifiedMark));
        // Drawing the modified state again puts the mark back on the new caption when the page has
        // unsaved changes.
        showModified(current);
    });
    window->ShowWithEffect(7);
    renameWindow_ = window;
}

// Nothing happens without an owner window or a current page.
void Pages::ClosePage() {
    QWidget* w = panes_.owner();
    const int index = currentIndex();
    if (!w || index < 0) return;
    // The last page closes the project, whose own question covers this page.
    if (panes_.workTab()->count() <= 1) {
        CloseProject();
        return;
    }
    // Changes are not thrown away without asking; Enter keeps them.
    if (hasUnsavedChanges(index)) {
        const int answer = kit::KitMessageBox(dialogs_, w, "“" + pageName(index).toStdString() + "”已被修改，是否保存？",
                                              kBoxYesNoCancel, config_.MessageTitle, kIconNone, kResultYes);
        // Any answer other than "是" or "否", such as a closed box, keeps the page open.
        if (answer != kResultYes && answer != kResultNo) return;
        if (answer == kResultYes) {
            const SaveOutcome outcome = saveAsking(index);
            if (outcome == SaveOutcome::Cancelled || outcome == SaveOutcome::Failed) return;
        }
    }
    // A page closed with unsaved changes takes its breakpoints back to those of its text as
    // written, and they are then stored.
    keepSavedBreakpoints(index);
    saveBreakpoints();
    DocumentPage& p = pages_[static_cast<std::size_t>(index)];
    // The outline item belongs to this page and is deleted with it, before the page record is
    // erased.
    delete p.outlineItem;
    pages_.erase(pages_.begin() + index);
    panes_.workTab()->removePage(index);  // the host and its editor go with the tab's page
    noteProjectModified();
    refreshWatches();
    breakpointsChanged();
}

// The breakpoints are stored only while a project is open, and they are cleared either way. Each
// page's host and its editor are deleted, and without an owner window the tabs are left as they
// are.
void Pages::closeAll() {
    QWidget* w = panes_.owner();
    // The project closes: its breakpoints are written as the pages leave them, then forgotten.
    for (int i = 0; i < count(); ++i) keepSavedBreakpoints(i);
    if (openProject_.project.isOpen()) saveBreakpoints();
    openProject_.breakpoints.clear();
    breakpointsChanged();
    for (DocumentPage& p : pages_) delete p.host.data();
    pages_.clear();
    refreshWatches();
    if (!w) return;
    kit::TabControl* tabs = panes_.workTab();
    while (tabs->count() > 1) tabs->removePage(tabs->count() - 1);
    tabs->tabBar()->setTabText(0, QString());
}

// Only the current page's wrapping changes at once. The stored setting applies to pages opened
// later.
void Pages::SetWordWrap(bool on) {
    if (!openProject_.project.isOpen()) return;
    if (EditorControl* editor = currentEditor()) editor->SendScintilla(QsciScintilla::SCI_SETWRAPMODE, on ? 1L : 0L);
    config_.writeConfig(config::WordWrap, on ? "1" : "0");
}

int Pages::indexOf(const EditorControl* editor) const {
    for (int i = 0; i < count(); ++i)
        if (pages_[static_cast<std::size_t>(i)].editor == editor) return i;
    return -1;
}

// "" for a page without a path. projectRelativePath also decides the result for files outside the
// project folder, which toggleBreakpoint reports.
std::string Pages::relativePath(int index) const {
    const DocumentPage* p = page(index);
    return p && !p->path.empty() ? projectRelativePath(openProject_.project.folder, p->path) : std::string();
}

// Marks are cleared and drawn again from the project's breakpoint list for the file, so they match
// it exactly.
void Pages::showBreakpointMarks(int index) {
    const DocumentPage* p = page(index);
    if (!p || !p->editor) return;
    p->editor->clearBreakpointMarks();
    const std::string path = relativePath(index);
    if (path.empty()) return;
    for (const Breakpoint& b : openProject_.breakpoints.inFile(path)) p->editor->setBreakpointMark(b.line, b.enabled);
}

void Pages::showBreakpointMarks() {
    for (int i = 0; i < count(); ++i) showBreakpointMarks(i);
}

// A page without unsaved changes keeps its current breakpoints.
void Pages::keepSavedBreakpoints(int index) {
    if (!hasUnsavedChanges(index)) return;
    if (const std::string path = relativePath(index); !path.empty())
        openProject_.breakpoints.replaceFile(path, pages_[static_cast<std::size_t>(index)].savedBreakpoints);
}

// Without a project folder nothing is written and false is returned. A failed write goes to the
// output with the breakpoint file's name.
bool Pages::saveBreakpoints() {
    if (openProject_.project.folder.empty()) return false;
    std::string error;
    if (writeBreakpoints(openProject_.project.folder, openProject_.breakpoints, &error)) return true;
    WriteOutput("断点未能保存：" + displayName(breakpointFilePath(openProject_.project.folder)) + "（" + error + "）",
                kOutputCompile);
    return false;
}

// The caret's line from Scintilla is 0-based, and breakpoints count lines from 1.
void Pages::ToggleBreakpoint() {
    if (!openProject_.project.isOpen()) return;
    const int index = currentIndex();
    EditorControl* editor = currentEditor();
    if (!editor) return;
    const long caret = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    toggleBreakpoint(index, static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, caret)) + 1);
}

void Pages::toggleBreakpoint(int index, int line) {
    const DocumentPage* p = page(index);
    if (!p || !p->editor) return;
    const std::string path = relativePath(index);
    if (path.empty()) {
        tell(p->path.empty() ? "请先保存这个文档，再设置断点" : "只能在工程目录中的脚本上设置断点");
        return;
    }
    // Lines outside 1 to the page's line count are ignored.
    if (line < 1 || line > p->editor->lines()) return;
    // toggle returning true means the breakpoint now exists, so its mark is drawn as enabled.
    if (openProject_.breakpoints.toggle(path, line)) p->editor->setBreakpointMark(line, true);
    else p->editor->removeBreakpointMark(line);
    // A breakpoint set or removed on a page without unsaved changes belongs to its text as written.
    if (!hasUnsavedChanges(index)) pages_[static_cast<std::size_t>(index)].savedBreakpoints = openProject_.breakpoints.inFile(path);
    saveBreakpoints();
    breakpointsChanged();
}

// All execution marks are cleared first, so at most one line on any page shows the execution line.
// A path that does not start with '/' is taken as relative to the project folder.
bool Pages::showExecutionLine(const std::string& path, int line) {
    clearExecutionLine();
    if (path.empty() || !openProject_.project.isOpen()) return false;
    const std::string full = path.front() == '/' ? path : openProject_.project.folder + "/" + path;
    // The page of the file, whichever way its path was written.
    const std::string relative = projectRelativePath(openProject_.project.folder, full);
    std::string opened = full;
    for (int i = 0; i < count(); ++i)
        if (!relative.empty() && relativePath(i) == relative) opened = pages_[static_cast<std::size_t>(i)].path;
    if (!ShowScriptAt(opened, line)) return false;
    // ShowScriptAt has just made this file's page current.
    if (EditorControl* editor = currentEditor()) editor->showExecutionLine(line);
    return true;
}

// Clears the execution mark from every page that has an editor.
void Pages::clearExecutionLine() {
    for (const DocumentPage& p : pages_)
        if (p.editor) p.editor->clearExecutionLine();
}

}  // namespace qmr
