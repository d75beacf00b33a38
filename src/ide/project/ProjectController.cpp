// The project lifecycle of the workstation.
#include "project/ProjectController.h"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QThreadPool>
#include <QTreeWidget>

#include "app/ProgramConfig.h"
#include "project/OpenProject.h"
#include "run/EngineBridge.h"
#include "project/ProjectPanes.h"
#include "shared/OutputLine.h"
#include "kit/Artwork.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "shared/Files.h"
#include "project/SampleCopy.h"
#include "script/ScriptText.h"

namespace qmr {

namespace {
constexpr int kImageFolder = 0;  // the project and its folders
constexpr int kImageFile = 8;
constexpr int kRoleFilePath = Qt::UserRole;  // a file item's path, the bytes the listing gave
}  // namespace

ProjectController::ProjectController(ProgramConfig& config, qmr::OpenProject& openProject,
                                     EngineBridge& engineBridge, DialogService& dialogs, const ProjectPanes& panes)
    : config_(config), openProject_(openProject), engineBridge_(engineBridge), dialogs_(dialogs),
      panes_(panes), autosave_(new QTimer(this)),
      watcher_(new QFileSystemWatcher(this)), relist_(new QTimer(this)) {
    autosave_->setObjectName(QStringLiteral("自动备份"));
    connect(autosave_, &QTimer::timeout, this, [this] { Autosave(); });
    relist_->setSingleShot(true);
    relist_->setInterval(300);
    connect(relist_, &QTimer::timeout, this, [this] {
        if (openProject_.project.isOpen()) FillFileTree();
    });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, relist_, qOverload<>(&QTimer::start));
}

void ProjectController::message(const std::string& text, int icon) {
    kit::KitMessageBox(dialogs_, panes_.owner(), text, kBoxOk, config_.MessageTitle, icon);
}

std::string ProjectController::ChooseFolder(const std::string& title, const std::string& startFolder) {
    auto chosen = dialogs_.chooseFolder({nullptr, title, startFolder});
    if (!chosen) return {};
    return std::string(trimSpaces(*chosen));
}

void ProjectController::ChooseAndOpenProject() {
    const std::string folder = ChooseFolder("请选择工程保存路径！", config_.DocumentsFolder);
    if (folder.empty()) return;
    if (folder == openProject_.project.folder) {
        message("欲打开的工程已经在当前窗口打开！", kIconError);
        return;
    }
    panes_.openWorkstation();
    OpenProject(folder);
}

void ProjectController::OpenSampleProject() {
    std::string folder = ChooseFolder("请选择工程保存路径！", config_.ProgramFolder + "Samples");
    if (folder.empty()) return;
    // A shipped sample opens as the user's own copy: edits never change the program
    // folder, which may well be read-only.
    std::string note;
    if (isShippedSample(folder, config_.ProgramFolder) && notAProjectFolder(folder).empty()) {
        const SampleCopy copy = copySampleForUser(folder, config_.DocumentsFolder);
        if (!copy.error.empty()) {
            message(copy.error, kIconError);
            return;
        }
        folder = copy.folder;
        note = copy.copiedNow ? "例程已复制到 " + folder + "，修改只保存在这份副本中"
                              : "打开的是例程的副本：" + folder;
    }
    if (folder == openProject_.project.folder) {
        message("欲打开的工程已经在当前窗口打开！", kIconError);
        return;
    }
    panes_.openWorkstation();
    if (OpenProject(folder) && !note.empty()) WriteOutput(note, kOutputNote);
}

void ProjectController::OpenHistoryProject(int n) {
    if (!panes_.owner() || n < 1 || n > 3) return;
    const std::string text = panes_.historyEntry(n);
    if (text.empty()) return;
    if (text == openProject_.project.folder) {
        message("欲打开的工程已经在当前窗口打开！", kIconError);
        return;
    }
    OpenProject(text);
}

bool ProjectController::OpenProject(const std::string& folder) {
    if (!panes_.owner()) return false;
    // 1. A folder that is not there (the file-system root counts as not there) leaves the history.
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    if (trimmed.empty() || trimmed == "/" || !isDirectory(trimmed)) {
        config_.writeConfig(config::History, removeFromHistory(config_.readConfig(config::History), folder));
        message("该工程不存在,请检查..", kIconError);
        return false;
    }
    // A folder that is no project is refused before the open project closes for it.
    if (const std::string refusal = notAProjectFolder(trimmed); !refusal.empty()) {
        message(refusal, kIconError);
        return false;
    }
    // 2-4. Unsaved pages are asked about before anything closes.
    if (openProject_.project.isOpen() && !QueryClosePages()) return false;
    CloseProject();
    engineBridge_.Open();
    readProjectFile(trimmed, openProject_.project);
    openProject_.project.folder = folder;
    int damaged = 0;
    std::string unreadable;
    openProject_.breakpoints = readBreakpoints(trimmed, &damaged, &unreadable);
    if (!unreadable.empty()) WriteOutput("断点文件无法读取（" + unreadable + "），本次没有断点", kOutputNote);
    else if (damaged > 0)
        WriteOutput("断点文件中有 " + std::to_string(damaged) + " 行无法识别，已跳过", kOutputNote);
    ShowBreakpoints();
    // 5.
    if (const std::string problem = entryFileProblem(openProject_.project.entryPath); !problem.empty()) {
        message(problem, kIconInformation);
        return false;
    }
    // 6.
    if (openProject_.project.type != ProjectType::None) {
        OpenPage(openProject_.project.entryPath);
        HistoryUpdate history = AddToHistory(config_.readConfig(config::History), folder);
        panes_.setHistoryTexts(history.entries);
        config_.writeConfig(config::History, history.value);
        LoadProjectLibraries();
        ScanVariables();
    }
    // 7-9.
    panes_.ShowProjectPanes(true);
    openProject_.project.open = true;
    if (const int period = autosaveIntervalMs(config_.settings.autosaveMinutes); period > 0) autosave_->start(period);
    // 10. The status bar.
    kit::StatusBar* bar = panes_.statusBar();
    bar->removePanes();
    bar->addPane(bar->width() - 200);
    for (int i = 0; i < 3; ++i) bar->addPane(40);
    bar->addPane(80);
    bar->setPaneText(0, QString::fromStdString(" [工程路径] -> " + folder));
    bar->setPaneText(1, QStringLiteral("1"));
    bar->setPaneText(2, QStringLiteral("0"));
    bar->setPaneText(3, QStringLiteral("1"));
    bar->setPaneText(4, QStringLiteral("[Veltrane]作品"));
    // 11-13.
    panes_.RegisterShortcuts();
    FillFileTree();
    panes_.setMessageLoop(true);
    return true;
}

void ProjectController::CloseProject() {
    if (!openProject_.project.isOpen()) {
        // A failed opening leaves values behind; the next opening starts clean anyway.
        return;
    }
    panes_.setMessageLoop(false);
    panes_.ShowProjectPanes(false);
    panes_.ClearProjectPanes();
    panes_.UnregisterShortcuts();
    ClearLibraries();
    ClosePages();
    autosave_->stop();
    relist_->stop();
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    listedFolder_.clear();
    openProject_.project.reset();
    engineBridge_.Close();
}

bool ProjectController::QueryCloseProject() {
    if (!openProject_.project.isOpen()) return true;
    if (!QueryClosePages()) return false;
    CloseProject();
    return true;
}

bool ProjectController::QueryCloseWorkstation() {
    if (!openProject_.project.isOpen()) return true;
    if (openProject_.project.modified) {
        // Quitting throws away nothing by a slip of Enter or Escape: both keep the
        // workstation open, and "否" is the only way to quit without saving.
        const int answer = kit::KitMessageBox(
            dialogs_, panes_.owner(),
            "当前工程有未保存的修改，是否保存后退出？\r\n“是”保存后退出，“否”放弃修改并退出，“取消”不退出。",
            kBoxYesNoCancel, config_.MessageTitle, kIconNone, kResultCancel);
        if (answer == kResultNo) {
            CloseProject();
            return true;
        }
        if (answer != kResultYes) return false;
    }
    if (!SaveAllPages()) return false;
    // What saving all pages leaves (new documents, files that could not be written)
    // is asked about before it is lost.
    return QueryCloseProject();
}

void ProjectController::FillFileTree() {
    const quint64 generation = ++generation_;
    const std::string folder = openProject_.project.folder;
    QPointer<ProjectController> self(this);
    // The listing runs on a worker thread and never touches a widget; its result
    // comes back to this thread, where a newer opening makes it stale.
    QThreadPool::globalInstance()->start([self, generation, folder] {
        ProjectListing listing = listProjectFolder(folder);
        QMetaObject::invokeMethod(qApp, [self, generation, listing = std::move(listing)] {
            if (self) self->showListing(generation, listing);
        }, Qt::QueuedConnection);
    });
}

void ProjectController::showListing(quint64 generation, const ProjectListing& listing) {
    QTreeWidget* tree = panes_.fileTree();
    if (generation != generation_ || !tree) return;
    // A new listing of the same project keeps the folders as the user left them.
    std::map<QString, bool> expanded;
    const bool sameProject = listedFolder_ == openProject_.project.folder && tree->topLevelItemCount() > 0;
    // Saving a page changes the folder but seldom what it lists: the tree stays as it is.
    if (sameProject && listing == listed_) {
        ++listingsShown_;
        return;
    }
    listed_ = listing;
    if (sameProject) {
        QTreeWidgetItem* shown = tree->topLevelItem(0);
        for (int i = 0; i < shown->childCount(); ++i)
            if (shown->child(i)->data(0, kRoleFilePath).isNull())
                expanded[shown->child(i)->text(0)] = shown->child(i)->isExpanded();
    }
    listedFolder_ = openProject_.project.folder;
    tree->clear();
    std::string base = openProject_.project.folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();  // as the entry page's path is made
    QStringList watched{QString::fromStdString(base)};
    // A file item carries the path the listing's bytes make; its text is only for showing.
    auto addFile = [](QTreeWidgetItem* parent, const std::string& name, const std::string& path) {
        auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(displayName(name))});
        item->setIcon(0, kit::treeIcon(kImageFile));
        item->setData(0, kRoleFilePath, QByteArray::fromStdString(path));
    };
    auto* top = new QTreeWidgetItem(tree, {QStringLiteral("当前工程")});
    top->setIcon(0, kit::treeIcon(kImageFolder));
    for (const std::string& file : listing.files) addFile(top, file, base + "/" + file);
    for (const auto& folder : listing.folders) {
        auto* item = new QTreeWidgetItem(top, {QString::fromStdString(displayName(folder.name))});
        item->setIcon(0, kit::treeIcon(kImageFolder));
        for (const std::string& file : folder.files) addFile(item, file, base + "/" + folder.name + "/" + file);
        const auto known = expanded.find(item->text(0));
        item->setExpanded(known != expanded.end() ? known->second : folder.expanded);
        watched << QString::fromStdString(base + "/" + folder.name);
    }
    top->setExpanded(true);
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    watcher_->addPaths(watched);
    ++listingsShown_;
}

std::string ProjectController::treeFilePath(const QTreeWidgetItem* item) {
    return item ? item->data(0, kRoleFilePath).toByteArray().toStdString() : std::string();
}

void ProjectController::OpenTreeFile(QTreeWidgetItem* item) {
    if (!item || !openProject_.project.isOpen()) return;
    // Only file items carry a path; the project and its folders open nothing.
    const std::string path = treeFilePath(item);
    if (!path.empty() && opensAsPage(path)) OpenPage(path);
}

}  // namespace qmr
