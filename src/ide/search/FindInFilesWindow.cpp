// The find in files window.
#include "search/FindInFilesWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

#include <Qsci/qsciscintilla.h>

#include "app/ProgramConfig.h"
#include "project/OpenProject.h"
#include "app/ProgramVersion.h"
#include "search/SearchPanes.h"
#include "editor/EditorControl.h"
#include "editor/Pages.h"
#include "kit/DialogService.h"
#include "kit/Panels.h"
#include "project/Project.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr {

namespace {

using Sci = QsciScintillaBase;

// Hit rows keep the absolute path in column 0, the line in column 1, and both column and length in
// column 2. The two column-2 values are told apart by role; OpenSearchHit reads them back the same
// way.
enum HitRole { kPathRole = Qt::UserRole, kLineRole, kColumnRole, kLengthRole };
// Preview rows keep, in column 0, the index into changes_ and the index of the change within that
// file.
enum PreviewRole { kFileRole = Qt::UserRole, kChangeRole };

/// About how much of a line a column of the preview shows.
constexpr std::size_t kPreviewBytes = 60;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLineEdit* createField(QWidget* window, int left, int top, const QString& name) {
    QLineEdit* field = kit::createEdit(window, left, top, 330, 24, QString());
    kit::nameControl(field, name);
    return field;
}

// Every scope button sits at the same height under the same window, so Qt's automatic exclusivity
// among sibling radio buttons leaves one of them checked.
QRadioButton* createScope(QWidget* window, int left, int width, const QString& text) {
    auto* option = new QRadioButton(text, window);
    option->setGeometry(left, 132, width, 24);
    kit::nameControl(option, text);
    return option;
}

/// The page's whole text as UTF-8.
std::string editorText(EditorControl& editor) { return editor.text().toStdString(); }

/// Replaces `from`..`from + length` of the editor's text by `text`.
void replaceRange(EditorControl& editor, std::size_t from, std::size_t length, const std::string& text) {
    // Scintilla takes a start and an end position here, so the end is from + length.
    editor.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), static_cast<long>(from + length));
    // The length is passed with the text, so Scintilla does not look for a terminating NUL.
    editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()), text.c_str());
}

}  // namespace

// The open, writable pages under `folder` are collected, keyed by path relative to it, so a search
// sees their unsaved text instead of the disk's. The trailing "/" keeps "/p/game2/b.lua" out when
// `folder` is "/p/game"; "/p/game/a.lua" becomes "a.lua".
TextOverrides openPageTexts(const Pages& pages, const std::string& folder) {
    TextOverrides texts;
    const std::string prefix = folder + "/";
    for (int i = 0; i < pages.count(); ++i) {
        const DocumentPage* page = pages.page(i);
        if (!page || !page->editor || page->readOnly || !page->path.starts_with(prefix)) continue;
        texts[page->path.substr(prefix.size())] = {editorText(*page->editor), page->encoding};
    }
    return texts;
}

bool OpenSearchHit(Pages& pages, QTreeWidgetItem* row) {
    if (!row) return false;
    // Group heading rows carry no path, so activating one opens nothing.
    const QByteArray path = row->data(0, kPathRole).toByteArray();
    if (path.isEmpty()) return false;
    return pages.ShowScriptAt(path.toStdString(), row->data(1, kLineRole).toInt(), row->data(2, kColumnRole).toInt(),
                              row->data(2, kLengthRole).toInt());
}

FindInFilesWindow::FindInFilesWindow(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs,
                                     Pages& pages, ReplaceJournal& journal,
                                     const SearchPanes& panes)
    : KitWindow(panes.owner(), QStringLiteral("在文件中查找") + QString::fromUtf8(kProductCaptionSuffix), std::nullopt, 560, 444, false),
      config_(config), openProject_(openProject), dialogs_(dialogs), pages_(pages), journal_(journal), panes_(panes) {
    kit::nameControl(this, QStringLiteral("在文件中查找"));
    AttachSkin(kit::backgroundColour(), kit::kCaptionStandard);
    SetCloseEffect(7);

    kit::createLabel(this, 16, 40, 70, 24, QStringLiteral("查找内容："));
    kit::createLabel(this, 16, 72, 70, 24, QStringLiteral("替换内容："));
    findText_ = createField(this, 90, 40, QStringLiteral("查找内容"));
    replaceText_ = createField(this, 90, 72, QStringLiteral("替换内容"));
    findButton_ = kit::createButton(this, 432, 40, 110, 24, QStringLiteral("查找"));
    findButton_->BindEvent(kit::kEventClick, [this] { StartFind(); });
    previewButton_ = kit::createButton(this, 432, 72, 110, 24, QStringLiteral("替换预览"));
    previewButton_->BindEvent(kit::kEventClick, [this] { PreviewReplace(); });
    cancelButton_ = kit::createButton(this, 432, 104, 110, 24, QStringLiteral("取消"));
    cancelButton_->BindEvent(kit::kEventClick, [this] { CancelSearch(); });
    wholeWord_ = kit::createCheckBox(this, 16, 104, 100, 24, QStringLiteral("全文本匹配"));
    matchCase_ = kit::createCheckBox(this, 120, 104, 100, 24, QStringLiteral("区分大小写"));
    regex_ = kit::createCheckBox(this, 224, 104, 100, 24, QStringLiteral("正则表达式"));
    scripts_ = createScope(this, 16, 100, QStringLiteral("工程脚本"));
    textFiles_ = createScope(this, 120, 200, QStringLiteral("工程中所有文本文件"));
    scripts_->setChecked(true);
    // A long error is cut in the middle here; the whole of it is in the tooltip and the message box.
    count_ = new kit::ElidingLabel(this);
    count_->setGeometry(16, 160, 526, 20);
    kit::nameControl(count_, QStringLiteral("查找统计"));

    // The hits and the preview share the space below the options, one page each.
    lists_ = new kit::TabControl(this);
    kit::nameControl(lists_, QStringLiteral("结果页"));
    lists_->setGeometry(16, 184, 526, 210);
    QWidget* resultsPage = lists_->addPage(QStringLiteral("查找结果"));
    QWidget* previewPage = lists_->addPage(QStringLiteral("替换预览"));
    const QRect listPlace(4, 26, 518, 180);
    results_ = new QTreeWidget(resultsPage);
    kit::nameControl(results_, QStringLiteral("查找结果列表"));
    results_->setGeometry(listPlace);
    results_->setHeaderLabels({QStringLiteral("文件名"), QStringLiteral("所在行"), QStringLiteral("行代码")});
    results_->header()->resizeSection(0, 140);
    results_->header()->resizeSection(1, 50);
    // itemActivated fires on a double click or Enter.
    connect(results_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) { OpenSearchHit(pages_, row); });
    preview_ = new QTreeWidget(previewPage);
    kit::nameControl(preview_, QStringLiteral("替换预览列表"));
    preview_->setGeometry(listPlace);
    preview_->setHeaderLabels({QStringLiteral("文件名"), QStringLiteral("所在行"), QStringLiteral("替换前"),
                               QStringLiteral("替换后")});
    preview_->setRootIsDecorated(false);
    preview_->header()->resizeSection(0, 120);
    preview_->header()->resizeSection(1, 50);
    preview_->header()->resizeSection(2, 170);
    applyButton_ = kit::createButton(this, 16, 402, 110, 26, QStringLiteral("执行替换"));
    applyButton_->BindEvent(kit::kEventClick, [this] { ApplyReplace(); });
    undoButton_ = kit::createButton(this, 136, 402, 110, 26, QStringLiteral("撤销全部替换"));
    undoButton_->BindEvent(kit::kEventClick, [this] { UndoAllReplacements(); });

    // Enter in the find field searches, as "查找" does.
    connect(findText_, &QLineEdit::returnPressed, this, [this] { StartFind(); });
    // The window starts idle: Cancel off, Apply off until a preview has changes, Undo only if the
    // journal has entries.
    setSearching(false);
}

// The worker lambda captures this, so it is cancelled and joined before the members it uses are
// destroyed.
FindInFilesWindow::~FindInFilesWindow() { stopThread(); }

void FindInFilesWindow::setFindText(const std::string& text) {
    findText_->setText(qs(text));
    findText_->selectAll();
}

void FindInFilesWindow::focusFindText() {
    activateWindow();
    findText_->setFocus(Qt::ActiveWindowFocusReason);
    findText_->selectAll();
}

QString FindInFilesWindow::countText() const { return count_->text(); }

void FindInFilesWindow::showCount(const std::string& text) { count_->setWholeText(qs(text)); }

void FindInFilesWindow::setSearching(bool on) {
    cancelButton_->setEnabled(on);
    applyButton_->setEnabled(!on && !changes_.empty());
    // A find may be stopped for it; a preview is waited for.
    undoButton_->setEnabled(!(on && previewing_) && !journal_.entries.empty());
}

FindOptions FindInFilesWindow::readOptions() const {
    return {.text = findText_->text().toStdString(),
            .wholeWord = wholeWord_->isChecked(),
            .matchCase = matchCase_->isChecked(),
            .regex = regex_->isChecked(),
            .scope = textFiles_->isChecked() ? SearchScope::TextFiles : SearchScope::Scripts};
}

// Options are returned only with a project open and a pattern TextMatcher accepts. A bad pattern
// goes to the count line and a message box, and no run starts.
std::optional<FindOptions> FindInFilesWindow::prepareRun() {
    if (!openProject_.project.isOpen()) return std::nullopt;
    const FindOptions options = readOptions();
    if (const TextMatcher check(options); !check.ok()) {
        showCount(check.error());
        kit::KitMessageBox(dialogs_, this, check.error(), kBoxOk, config_.MessageTitle, kIconError);
        return std::nullopt;
    }
    // The old run is stopped before folder_ and lastOptions_ change. lastOptions_ is also set by a
    // preview, so refreshFind then repeats it as a find.
    stopThread();
    folder_ = openProject_.project.folder;
    lastOptions_ = options;
    return options;
}

QTreeWidget* FindInFilesWindow::workstationResults() const {
    return panes_.searchResults();
}

void FindInFilesWindow::stopThread() {
    // Setting the flag only asks the worker to stop; join waits until findInFiles or
    // previewReplace returns. Callbacks it already queued still arrive later, but their run no
    // longer equals running_.
    if (running_) running_->cancel = true;
    if (thread_.joinable()) thread_.join();
    running_.reset();
}

void FindInFilesWindow::startThread(std::function<void(std::shared_ptr<Run>)> body) {
    stopThread();
    running_ = std::make_shared<Run>();
    setSearching(true);
    // The worker holds its own shared_ptr to Run, so its cancel flag stays alive after running_ is
    // reset.
    thread_ = std::thread([body = std::move(body), run = running_] { body(run); });
}

void FindInFilesWindow::CancelSearch() {
    // The thread is not joined here; its queued finished call joins it and resets the buttons.
    if (running_) running_->cancel = true;
}

void FindInFilesWindow::StartFind() {
    if (const std::optional<FindOptions> checked = prepareRun()) runFind(*checked);
}

void FindInFilesWindow::refreshFind(const std::string& note) {
    // Nothing is re-run before a first run, or when the open project's folder is no longer the one
    // searched, so the earlier hits stay.
    if (!lastOptions_ || !openProject_.project.isOpen() || openProject_.project.folder != folder_) return;
    stopThread();
    runFind(*lastOptions_, note);
}

void FindInFilesWindow::runFind(const FindOptions& options, const std::string& note) {
    if (QTreeWidget* list = workstationResults()) list->clear();
    results_->clear();
    lists_->setCurrentIndex(0);
    panes_.ShowSearchResults();
    shownHits_ = 0;
    note_ = note;
    showCount(note.empty() ? "正在查找…" : note + "；正在查找…");
    // The open pages' texts are copied on the GUI thread before the worker starts, and the worker
    // reads only this copy. The options and the folder are captured by value for the same reason.
    const TextOverrides pagesNow = openPageTexts(pages_, folder_);
    previewing_ = false;
    startThread([this, options, pagesNow, folder = folder_](std::shared_ptr<Run> run) {
        const FindSummary summary = findInFiles(folder, options, [this, run](FileHits&& file) {
            auto hits = std::make_shared<FileHits>(std::move(file));
            QMetaObject::invokeMethod(this, [this, run, hits] {
                // Hits from a run that was stopped or replaced are dropped when they arrive.
                if (run == running_) addResultRows(*hits);
            }, Qt::QueuedConnection);
        }, &run->cancel, pagesNow);
        // This is posted after every file's call and is delivered after them, so finished sees all
        // rows added.
        QMetaObject::invokeMethod(this, [this, run, summary] { finished(run, summary, false); }, Qt::QueuedConnection);
    });
}

void FindInFilesWindow::addResultRows(const FileHits& file) {
    const QString name = qs(displayName(file.file));
    const QByteArray path = QByteArray::fromStdString(folder_ + "/" + file.file);
    // Each hit gets two rows, because an item can belong to only one tree. The window's grouped
    // list gets one with an empty file name; the workstation's flat list gets one with the name.
    auto hitRow = [&](const FindHit& hit, const QString& fileName) {
        auto* row = new QTreeWidgetItem({fileName, QString::number(hit.line), qs(hitExcerpt(hit))});
        row->setData(0, kPathRole, path);
        row->setData(1, kLineRole, hit.line);
        row->setData(2, kColumnRole, hit.column);
        row->setData(2, kLengthRole, hit.length);
        row->setToolTip(2, qs(hit.lineText));
        return row;
    };
    // Here the hits of a file sit under its name and count; the workstation's list is flat.
    auto* group = new QTreeWidgetItem(results_, {qs(fileHitsHeading(displayName(file.file), file.hits.size()))});
    group->setFirstColumnSpanned(true);
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<int>(file.hits.size()));
    for (const FindHit& hit : file.hits) children.append(hitRow(hit, QString()));
    group->addChildren(children);
    group->setExpanded(true);
    if (QTreeWidget* list = workstationResults()) {
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<int>(file.hits.size()));
        for (const FindHit& hit : file.hits) rows.append(hitRow(hit, name));
        list->addTopLevelItems(rows);
    }
    shownHits_ += file.hits.size();
    showCount((note_.empty() ? std::string() : note_ + "；") + "正在查找… 已找到 " + std::to_string(shownHits_) + " 处");
}

void FindInFilesWindow::finished(const std::shared_ptr<Run>& run, const FindSummary& summary, bool preview) {
    // A stale run's summary is ignored. For the current run the worker has posted this as its last
    // step, so join returns at once.
    if (run != running_) return;
    if (thread_.joinable()) thread_.join();
    running_.reset();
    std::string text = findSummaryText(summary);
    // A preview's text counts the files in changes_, filled by the rows already delivered; after
    // an error the summary's own text is kept.
    if (preview && summary.error.empty()) {
        text = "将替换 " + std::to_string(summary.hits) + " 处，在 " + std::to_string(changes_.size()) + " 个文件中" +
               (summary.cancelled ? "，预览已取消" : "");
    }
    // Only a find shows the refresh note, for example "已替换 2 个文件；" before the summary.
    if (!preview && !note_.empty()) text = note_ + "；" + text;
    note_.clear();
    previewing_ = false;
    showCount(text);
    setSearching(false);
}

int FindInFilesWindow::pageIndexOf(const std::string& path) const {
    for (int i = 0; i < pages_.count(); ++i)
        if (const DocumentPage* page = pages_.page(i); page && page->path == path) return i;
    return -1;
}

void FindInFilesWindow::PreviewReplace() {
    const std::optional<FindOptions> checked = prepareRun();
    if (!checked) return;
    const FindOptions& options = *checked;
    preview_->clear();
    changes_.clear();
    lists_->setCurrentIndex(1);
    // A preview shows no refresh note.
    note_.clear();
    showCount("正在预览…");
    const TextOverrides pagesNow = openPageTexts(pages_, folder_);
    const std::string replacement = replaceText_->text().toStdString();
    previewing_ = true;
    startThread([this, options, replacement, pagesNow, folder = folder_](std::shared_ptr<Run> run) {
        const FindSummary summary = previewReplace(folder, options, replacement, [this, run](FileChanges&& file) {
            auto changes = std::make_shared<FileChanges>(std::move(file));
            QMetaObject::invokeMethod(this, [this, run, changes] {
                if (run == running_) addPreviewRows(std::move(*changes));
            }, Qt::QueuedConnection);
        }, &run->cancel, pagesNow);
        QMetaObject::invokeMethod(this, [this, run, summary] { finished(run, summary, true); }, Qt::QueuedConnection);
    });
}

void FindInFilesWindow::addPreviewRows(FileChanges&& file) {
    const QString name = qs(displayName(file.file));
    // The file's index is where it is about to be pushed in changes_; the second file to arrive
    // gets 1. ApplyReplace maps each row back through it.
    const int fileIndex = static_cast<int>(changes_.size());
    QList<QTreeWidgetItem*> rows;
    for (std::size_t i = 0; i < file.changes.size(); ++i) {
        const ReplaceChange& change = file.changes[i];
        // Each side cut around the change, so that it shows in a narrow column.
        FindHit before{change.line, change.column, static_cast<int>(std::min(change.length, change.before.size())),
                       change.before, change.length};
        FindHit after{change.line, change.column, static_cast<int>(change.replacement.size()), change.after,
                      change.replacement.size()};
        auto* row = new QTreeWidgetItem({name, QString::number(change.line), qs(hitExcerpt(before, kPreviewBytes)),
                                         qs(hitExcerpt(after, kPreviewBytes))});
        row->setToolTip(2, qs(change.before));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Every change starts ticked; unticking a row leaves that change out.
        row->setCheckState(0, Qt::Checked);
        row->setData(0, kFileRole, fileIndex);
        row->setData(0, kChangeRole, static_cast<int>(i));
        row->setToolTip(3, qs(change.after));
        rows.append(row);
    }
    preview_->addTopLevelItems(rows);
    changes_.push_back(std::move(file));
}

void FindInFilesWindow::ApplyReplace() {
    // Nothing is applied while a thread runs, with no preview, or with no project open.
    if (running_ || changes_.empty() || !openProject_.project.isOpen()) return;
    // A page whose file was changed elsewhere takes that text first: the change is then
    // refused as made after the preview, instead of writing the page's older text back.
    pages_.CheckPagesOnDisk(true);
    for (int i = 0; i < preview_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = preview_->topLevelItem(i);
        const auto f = static_cast<std::size_t>(row->data(0, kFileRole).toInt());
        const auto c = static_cast<std::size_t>(row->data(0, kChangeRole).toInt());
        // Rows whose indexes fall outside changes_ are ignored.
        if (f < changes_.size() && c < changes_[f].changes.size())
            changes_[f].changes[c].ticked = row->checkState(0) == Qt::Checked;
    }
    ReplaceReport report;
    std::size_t pagesOnly = 0;
    for (const FileChanges& file : changes_) {
        const bool anyTicked =
            std::any_of(file.changes.begin(), file.changes.end(), [](const ReplaceChange& c) { return c.ticked; });
        if (!anyTicked) continue;
        const std::string path = folder_ + "/" + file.file;
        const int index = pageIndexOf(path);
        const DocumentPage* page = index >= 0 ? pages_.page(index) : nullptr;
        // A file without a writable open page is changed on disk by replaceInFile, with the
        // journal passed along.
        if (!page || !page->editor || page->readOnly) {
            std::string error;
            if (replaceInFile(folder_, file, journal_, &error)) report.done.push_back(path);
            else report.leftAlone.emplace_back(path, error);
            continue;
        }
        EditorControl& editor = *page->editor;
        const std::string before = editorText(editor);
        // The page's text is hashed and compared with the text the preview was made from; any edit
        // since refuses the whole file.
        if (contentHash(before) != file.textHash) {
            report.leftAlone.emplace_back(path, "页面在预览之后被修改过，请重新预览");
            continue;
        }
        const std::string after = applyChanges(before, file.changes);
        const bool unsaved = pages_.hasUnsavedChanges(index);
        std::string bytes;
        // A page with unsaved edits is changed only in the editor. Otherwise the new text must
        // first encode in the page's encoding, or the file is left alone before the editor is
        // touched.
        if (!unsaved && !encodeForFile(after, page->encoding, bytes)) {
            report.leftAlone.emplace_back(path, "替换后的文字含有 GBK 编码无法保存的字符");
            continue;
        }
        // One undo step for the page, the last change first so the offsets hold.
        editor.SendScintilla(Sci::SCI_BEGINUNDOACTION);
        for (auto change = file.changes.rbegin(); change != file.changes.rend(); ++change)
            if (change->ticked) replaceRange(editor, change->offset, change->length, change->replacement);
        editor.SendScintilla(Sci::SCI_ENDUNDOACTION);
        if (unsaved) {
            ++pagesOnly;
            continue;
        }
        // The original bytes are read before writing, so the journal can put them back. The hash
        // of the written bytes is recorded with them.
        const std::optional<std::string> original = readFileBytes(path);
        std::string error;
        if (original && writeFileAtomic(path, bytes, &error)) {
            journal_.entries.push_back({path, *original, contentHash(bytes)});
            // The save point marks the page as matching the file just written.
            editor.SendScintilla(Sci::SCI_SETSAVEPOINT);
            report.done.push_back(path);
        } else {
            report.leftAlone.emplace_back(path, original ? "无法写入：" + error : "无法读取");
        }
    }
    // The preview is used up whatever the outcome; another apply needs a new preview.
    changes_.clear();
    preview_->clear();
    std::string text = "已替换 " + std::to_string(report.done.size()) + " 个文件";
    if (pagesOnly > 0) text += "，" + std::to_string(pagesOnly) + " 个有未保存修改的页面只在页面中替换";
    showCount(text);
    setSearching(false);
    if (!report.leftAlone.empty()) {
        std::string message = "以下文件没有替换：\r\n";
        for (const auto& [path, reason] : report.leftAlone) message += "    " + displayName(path) + "：" + reason + "\r\n";
        kit::KitMessageBox(dialogs_, this, message, kBoxOk, config_.MessageTitle, kIconError);
    }
    // The last options are searched again so the hits match the new texts, with the count text
    // kept as the note.
    refreshFind(text);
}

void FindInFilesWindow::UndoAllReplacements() {
    // Undo is refused while a preview runs or when the journal is empty.
    if ((running_ && previewing_) || journal_.entries.empty()) return;
    // A find is only looking: it is stopped, and made again once the files are back.
    stopThread();
    // A non-empty reason keeps that file from being restored; the empty string lets it go ahead.
    const ReplaceReport report = undoAllReplacements(journal_, [this](const std::string& path) -> std::string {
        const int index = pageIndexOf(path);
        return index >= 0 && pages_.hasUnsavedChanges(index) ? "页面中有未保存的修改" : "";
    });
    // An open page follows its file back, as one undoable edit.
    for (const std::string& path : report.done) {
        const int index = pageIndexOf(path);
        const DocumentPage* page = index >= 0 ? pages_.page(index) : nullptr;
        if (!page || !page->editor || page->readOnly) continue;
        // The restored bytes are decoded in the page's encoding; a file that cannot be read gives
        // an empty text.
        const std::string restored = decodeAs(readFileBytes(path).value_or(std::string()), page->encoding);
        EditorControl& editor = *page->editor;
        editor.SendScintilla(Sci::SCI_BEGINUNDOACTION);
        replaceRange(editor, 0, static_cast<std::size_t>(editor.SendScintilla(Sci::SCI_GETLENGTH)), restored);
        editor.SendScintilla(Sci::SCI_ENDUNDOACTION);
        // After the restore the page counts as matching its file.
        editor.SendScintilla(Sci::SCI_SETSAVEPOINT);
    }
    const std::string text = "已撤销 " + std::to_string(report.done.size()) + " 个文件的替换";
    showCount(text);
    setSearching(false);
    if (!report.leftAlone.empty()) {
        std::string message = "以下文件没有还原：\r\n";
        for (const auto& [path, reason] : report.leftAlone) message += "    " + displayName(path) + "：" + reason + "\r\n";
        kit::KitMessageBox(dialogs_, this, message, kBoxOk, config_.MessageTitle, kIconError);
    }
    // The find is repeated so its hits match the files as restored.
    refreshFind(text);
}

}  // namespace qmr
