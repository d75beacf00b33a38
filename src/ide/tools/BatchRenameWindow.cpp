// The batch rename and text replace window.
#include "tools/BatchRenameWindow.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>

#include "app/ProgramConfig.h"
#include "project/OpenProject.h"
#include "app/ProgramVersion.h"
#include "kit/DialogService.h"
#include "kit/FileDrops.h"
#include "shared/Files.h"
#include "kit/Panels.h"
#include "platform/RegExp.h"
#include "script/ScriptText.h"
#include "tools/BatchReplace.h"

namespace qmr {

namespace {

// Opens at most one visible batch window and builds its two pages: one renames the listed paths by
// replacing text in them, the other replaces a regular expression's matches in the files of a
// folder that match a name pattern. The listed paths are kept twice, in `paths_` for the work and
// in `list_` for display, and `addPath` and `ClearList` keep the two in step. `StartReplace` walks
// the folders one at a time and pumps events between files, so it re-checks through a `QPointer`
// that the window still exists before it touches any member again.
QLineEdit* createNamedEdit(QWidget* page, int left, int top, int width, int height, const QString& name) {
    QLineEdit* edit = kit::createEdit(page, left, top, width, height, QString());
    kit::nameControl(edit, name);
    return edit;
}

// Every label gets the same 60×20 size; only its position, text and control name vary.
void createNamedLabel(QWidget* page, int left, int top, const QString& text, const QString& name) {
    kit::nameControl(kit::createLabel(page, left, top, 60, 20, text), name);
}

}  // namespace

// Only a visible window counts, so a hidden one is passed over and the caller then creates a new
// one.
BatchRenameWindow* BatchRenameWindow::openWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<BatchRenameWindow*>(widget); window && !window->isHidden()) return window;
    return nullptr;
}

// A window already shown is restored from minimised, raised and activated rather than duplicated;
// otherwise a new window is made with `owner` as its owner.
BatchRenameWindow* BatchRenameWindow::OpenBatchRename(ProgramConfig& config, OpenProject& openProject,
                                                      DialogService& dialogs, QWidget* owner) {
    if (BatchRenameWindow* open = openWindow()) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* window = new BatchRenameWindow(config, openProject, dialogs, owner);
    window->ShowWithEffect(7);
    return window;
}

// Every control is placed at fixed pixel coordinates in the 384×311 window, and each gets a
// control name through `nameControl`.
BatchRenameWindow::BatchRenameWindow(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs,
                                     QWidget* owner)
    : KitWindow(owner, QStringLiteral("批量文件更名器") + QString::fromUtf8(kProductCaptionSuffix), std::nullopt, 384, 311, false),
      config_(config), openProject_(openProject), dialogs_(dialogs) {
    kit::nameControl(this, QStringLiteral("批量文件更名器"));
    AttachSkin(kit::backgroundColour(), kit::kCaptionStandard, 0, false);

    tabs_ = new kit::TabControl(this);
    tabs_->setGeometry(16, 40, 352, 232);
    kit::nameControl(tabs_, QStringLiteral("高级选择夹1"));

    QWidget* rename = tabs_->addPage(QStringLiteral("批量文件更名"));
    list_ = new QListWidget(rename);
    list_->setGeometry(10, 30, 333, 116);
    kit::nameControl(list_, QStringLiteral("列表框1"));
    // A drop can bring several paths at once, which `AddDroppedPath` splits apart.
    kit::AcceptDroppedFiles(list_, [this](const std::string& path) { AddDroppedPath(path); });
    kit::ShowHintWhileEmpty(list_, QString::fromUtf8(kit::kDropHint));
    kit::createButton(rename, 10, 150, 100, 24, QStringLiteral("添加文件…"))
        ->BindEvent(kit::kEventClick, [this] { AddFile(); });
    kit::createButton(rename, 116, 150, 110, 24, QStringLiteral("添加文件夹…"))
        ->BindEvent(kit::kEventClick, [this] { AddFolder(); });
    createNamedLabel(rename, 11, 181, QStringLiteral("欲替换文本"), QStringLiteral("标签1"));
    renameFrom_ = createNamedEdit(rename, 76, 180, 88, 20, QStringLiteral("编辑框1"));
    createNamedLabel(rename, 11, 204, QStringLiteral("替换后文本"), QStringLiteral("标签2"));
    renameTo_ = createNamedEdit(rename, 76, 204, 88, 20, QStringLiteral("编辑框2"));
    kit::KitButton* start = kit::createButton(rename, 223, 178, 53, 44, QStringLiteral("开始"));
    kit::nameControl(start, QStringLiteral("按钮1"));
    start->BindEvent(kit::kEventClick, [this] { StartRename(); });
    kit::KitButton* clear = kit::createButton(rename, 289, 178, 53, 44, QStringLiteral("清空"));
    kit::nameControl(clear, QStringLiteral("按钮2"));
    clear->BindEvent(kit::kEventClick, [this] { ClearList(); });

    QWidget* replace = tabs_->addPage(QStringLiteral("批量文本替换"));
    createNamedLabel(replace, 8, 34, QStringLiteral("文件路径"), QStringLiteral("标签6"));
    folder_ = createNamedEdit(replace, 62, 34, 200, 22, QStringLiteral("编辑框_路径"));
    kit::KitButton* browse = kit::createButton(replace, 266, 32, 72, 22, QStringLiteral("浏览"));
    kit::nameControl(browse, QStringLiteral("按钮_浏览"));
    browse->BindEvent(kit::kEventClick, [this] { BrowseFolder(); });
    createNamedLabel(replace, 8, 63, QStringLiteral("查找内容"), QStringLiteral("标签5"));
    find_ = createNamedEdit(replace, 62, 63, 200, 22, QStringLiteral("编辑框_查找"));
    createNamedLabel(replace, 8, 92, QStringLiteral("替换内容"), QStringLiteral("标签3"));
    replacement_ = createNamedEdit(replace, 62, 92, 200, 22, QStringLiteral("编辑框_替换"));
    kit::KitButton* run = kit::createButton(replace, 267, 63, 71, 50, QStringLiteral("开始替换"));
    kit::nameControl(run, QStringLiteral("按钮_执行替换"));
    run->BindEvent(kit::kEventClick, [this] { StartReplace(); });
    createNamedLabel(replace, 8, 121, QStringLiteral("文件格式"), QStringLiteral("标签4"));
    filePattern_ = kit::createCombo(replace, 62, 124, 74, 20);
    kit::nameControl(filePattern_, QStringLiteral("组合框_文件属性"));
    filePattern_->addItems({QStringLiteral("*.txt"), QStringLiteral("*.ini"), QStringLiteral("*.htm"),
                            QStringLiteral("*.html")});
    // Another pattern ("*.lua") may be typed; it is used as typed, not added to the items.
    filePattern_->setEditable(true);
    filePattern_->setInsertPolicy(QComboBox::NoInsert);
    filePattern_->setCurrentIndex(0);
    subFolders_ = kit::createCheckBox(replace, 10, 155, 94, 24, QStringLiteral("包含子文件夹"));
    kit::nameControl(subFolders_, QStringLiteral("选择框_子目录"));
    matchCase_ = kit::createCheckBox(replace, 109, 155, 80, 24, QStringLiteral("区分大小写"));
    kit::nameControl(matchCase_, QStringLiteral("选择框_区分"));
    backup_ = kit::createCheckBox(replace, 201, 154, 80, 24, QStringLiteral("备份原文件"));
    kit::nameControl(backup_, QStringLiteral("选择框_备份"));

    status_ = new kit::StatusBar(this);
    status_->setGeometry(8, 281, 369, 20);
    kit::nameControl(status_, QStringLiteral("状态条1"));
    // A single pane, which `showStatus` always writes as pane 0.
    status_->addPane(-1);
}

// The same text also goes into the accessible description, so it can be read without looking at
// the pane.
void BatchRenameWindow::showStatus(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    status_->setPaneText(0, shown);
    status_->setAccessibleDescription(shown);
}

// Appends to both lists so that row i of `list_` always shows `paths_[i]`.
void BatchRenameWindow::addPath(const std::string& path) {
    paths_.push_back(path);
    list_->addItem(QString::fromStdString(path));
}

// The dropped text holds one path per CRLF-separated piece: "a\r\nb" adds "a" and then "b", in
// that order.
void BatchRenameWindow::AddDroppedPath(const std::string& path) {
    for (const QString& piece : QString::fromStdString(path).split(QStringLiteral("\r\n"))) addPath(piece.toStdString());
}

void BatchRenameWindow::ClearList() {
    paths_.clear();
    list_->clear();
}

// A cancelled dialog returns nothing, and the list is left as it was.
void BatchRenameWindow::AddFile() {
    FileRequest request;
    request.owner = this;
    request.title = "添加要更名的文件";
    request.filter = "所有文件|*|";
    if (const std::optional<std::string> chosen = dialogs_.chooseFile(request))
        addPath(*chosen);
}

void BatchRenameWindow::AddFolder() {
    if (const std::optional<std::string> chosen = dialogs_.chooseFolder({this, "添加要更名的文件夹", std::string()}))
        addPath(*chosen);
}

// Works on the paths in the order they were added, replacing the first field's text with the
// second's; only the counts are reported, in the status pane.
void BatchRenameWindow::StartRename() {
    const RenameCounts counts =
        renameByReplacing(paths_, renameFrom_->text().toStdString(), renameTo_->text().toStdString());
    showStatus(renameSummary(counts));
}

// The dialog starts in the open project's folder, if any. Cancelling empties the path field, while
// a choice is put in with its surrounding spaces trimmed.
void BatchRenameWindow::BrowseFolder() {
    const std::optional<std::string> chosen = dialogs_.chooseFolder(
        {this, "请选择工程保存路径！", openProject_.project.isOpen() ? openProject_.project.folder : std::string()});
    folder_->setText(chosen ? QString::fromStdString(std::string(trimSpaces(*chosen))) : QString());
}

// Returns silently when the find text is empty or a run is already going. The guard matters
// because `processEvents` below lets the button be clicked again mid-run.
void BatchRenameWindow::StartReplace() {
    const std::string find = find_->text().toStdString();
    if (find.empty() || replacing_) return;
    // Case is ignored unless "区分大小写" is ticked; every match in a file is replaced, with `^` and
    // `$` matching at each line.
    const RegExp regex(find, {.ignoreCase = !matchCase_->isChecked(), .multiline = true, .global = true});
    if (!regex.ok()) {
        kit::KitMessageBox(dialogs_, this, "查找内容不是有效的正则表达式，没有替换任何文件：\r\n" + regex.error(), kBoxOk,
                           config_.MessageTitle, kIconError);
        return;
    }
    const std::string replacement = replacement_->text().toStdString();
    const std::string pattern = filePattern_->currentText().toStdString();
    const bool backup = backup_->isChecked();
    // Set only after the pattern has been checked, so a bad pattern never leaves the window
    // refusing later runs.
    replacing_ = true;
    QPointer<BatchRenameWindow> alive(this);
    ReplaceCounts counts;
    std::vector<std::pair<std::string, std::string>> leftAlone;  // path, reason
    // The folder walk yields the chosen folder and, when "包含子文件夹" is ticked, its subfolders, one
    // per `next()` until none are left.
    FolderWalk walk(replaceFolder(folder_->text().toStdString()), subFolders_->isChecked());
    while (std::optional<std::string> folder = walk.next()) {
        for (const std::string& file : matchingFiles(*folder, pattern)) {
            std::string error;
            const ReplaceOutcome outcome = replaceInFile(file, regex, replacement, backup, &error);
            counts.add(outcome);
            // A rewritten file's path is shown as progress; a file whose backup already exists
            // gets its own message, so the generic "未替换" line below skips that outcome rather than
            // overwrite it.
            if (outcome == ReplaceOutcome::Rewritten) showStatus(file);
            if (outcome == ReplaceOutcome::BackupTaken) showStatus("备份文件已存在，未替换：" + file);
            // An empty reason means the file was not left alone; any other outcome is recorded for
            // the closing list.
            if (std::string reason = leftAloneReason(outcome, error); !reason.empty()) {
                leftAlone.emplace_back(file, reason);
                if (outcome != ReplaceOutcome::BackupTaken) showStatus("未替换：" + file + "：" + reason);
            }
            // The window stays responsive during a long run, and may be closed meanwhile.
            QCoreApplication::processEvents();
            // If the window was closed during `processEvents`, the `QPointer` is now null and
            // nothing of the window may be touched.
            if (!alive) return;
        }
        // Runs once per folder, after all of that folder's files have been handled.
        syncWrittenFiles(*folder);
        // The box is shown after each folder of the walk, not once at the end. Being modal, it
        // also runs events, hence the second check.
        kit::KitMessageBox(dialogs_, this, "替换完成！", kBoxOk, "完成", kIconNone);
        if (!alive) return;
    }
    // Cleared only when the walk ends normally; the early returns leave it set, but the window is
    // gone in those cases.
    replacing_ = false;
    // When every file was handled, the status keeps its last per-file text and no summary or list
    // appears.
    if (!counts.anyLeftAlone()) return;
    showStatus(replaceSummary(counts));
    // Each file left alone is named with its reason, a long list cut short.
    constexpr std::size_t kListed = 15;
    std::string message = "以下文件没有替换：\r\n";
    for (std::size_t i = 0; i < leftAlone.size() && i < kListed; ++i)
        message += "    " + leftAlone[i].first + "：" + leftAlone[i].second + "\r\n";
    if (leftAlone.size() > kListed)
        message += "    ……另有 " + std::to_string(leftAlone.size() - kListed) + " 个文件\r\n";
    kit::KitMessageBox(dialogs_, this, message, kBoxOk, config_.MessageTitle, kIconError);
}

}  // namespace qmr
