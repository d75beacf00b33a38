// The library tree of the workstation.
#include "library/LibraryTree.h"

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <QLabel>
#include <QTreeWidget>

#include "app/ProgramConfig.h"
#include "project/OpenProject.h"
#include "script/SharedPatterns.h"
#include "library/LibraryPanes.h"
#include "kit/Artwork.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "library/CompletionLists.h"
#include "library/LibraryFormat.h"
#include "library/LibraryText.h"
#include "platform/Ini.h"
#include "project/Project.h"
#include "run/ProjectCheck.h"
#include "script/ScriptText.h"
#include "shared/Files.h"

namespace qmr {

namespace {

// LibraryTree reads the project's '$'-separated library list from the project INI and loads each
// file into openProject_.LoadedLibraries. It adds one top-level tree item per library and feeds
// the completion lists. Command items keep the library path and the command's index in item data,
// and commandOf() finds the command again by matching that path among the loaded libraries.
// Loading and unloading rewrite the INI list, and names whose files were not found stay in
// missing_ so every rewrite keeps them.
constexpr int kRolePath = Qt::UserRole;         // the library file of a command item
constexpr int kRoleCommand = Qt::UserRole + 1;  // the command's index in its library
constexpr int kRoleImage = Qt::UserRole + 2;    // the image number
// The inserted name is kept apart from the displayed text, so a double click inserts this value.
constexpr int kRoleName = Qt::UserRole + 3;     // the name the item stands for: what a double click inserts

/// A new item under `parent`, or a free one when it has none.
QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const std::string& text, int image) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem();
    item->setText(0, QString::fromStdString(text));
    item->setData(0, kRoleName, QString::fromStdString(text));
    item->setIcon(0, kit::treeIcon(image));
    item->setData(0, kRoleImage, image);
    return item;
}

}  // namespace

LibraryTree::LibraryTree(ProgramConfig& config, OpenProject& openProject, SharedPatterns& patterns,
                         DialogService& dialogs, const LibraryPanes& panes)
    : config_(config), openProject_(openProject), patterns_(patterns), dialogs_(dialogs), panes_(panes) {}

std::string LibraryTree::projectFile() const { return projectFilePath(openProject_.project.folder); }

void LibraryTree::LoadProjectLibraries() {
    // The tree is emptied here but LoadedLibraries is not; LoadSupportLibrary skips paths that are
    // already loaded, so clear() must run first for a full reload.
    if (QTreeWidget* tree = panes_.libraryTree()) tree->clear();
    missing_.clear();
    const std::string list = readIni(projectFile(), kConfigSection, project_key::Libraries);
    // Missing names are known before anything loads, so that every rewrite of the
    // list keeps them.
    std::vector<std::string> found;
    std::size_t start = 0;
    // For example, "a.qlb$$b.qlb$" gives a.qlb and b.qlb, because empty pieces are skipped.
    while (start < list.size()) {
        std::size_t end = list.find('$', start);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        const std::string path = config_.ProgramFolder + "lib/" + name;
        if (isRegularFile(path)) found.push_back(path);
        else missing_.push_back(name);
    }
    if (!missing_.empty()) {
        std::string names;
        // The names are joined with ", " into one output line.
        for (const std::string& name : missing_) names += (names.empty() ? "" : ", ") + name;
        WriteOutput("以下支持库未找到: " + names, kOutputDebug);
    }
    for (const std::string& path : found) LoadSupportLibrary(path);
}

void LibraryTree::LoadSupportLibrary(const std::string& path) {
    // A path that is already loaded returns here with no tree item, no output and no INI write.
    for (const LibraryFile& loaded : openProject_.LoadedLibraries)
        if (loaded.path == path) return;
    // A file that vanished since it was chosen or listed is passed over.
    if (!isRegularFile(path)) return;
    // A large library takes a moment; say so.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    std::string reason;
    const std::optional<std::string> bytes = readFileBytes(path, &reason);
    const std::optional<std::string> text = bytes ? libraryTextOf(*bytes) : std::nullopt;
    // What cannot be read still loads, as an empty library, and says so.
    if (!bytes) WriteOutput("支持库文件无法读取: " + path + "（" + reason + "）", kOutputDebug);
    else if (!text) WriteOutput("支持库文件已损坏: " + path, kOutputDebug);
    // Command items hold indices rather than pointers, so a reallocation of LoadedLibraries on
    // push_back does not disturb them. The reference to the new library is taken only after the
    // push.
    openProject_.LoadedLibraries.push_back(ParseLibrary(path, text.value_or(""), patterns_, Utf8::Valid));
    const LibraryFile& library = openProject_.LoadedLibraries.back();
    if (library.groupsShownOnce) WriteOutput(groupsShownOnceText(library), kOutputDebug);
    // The list records file names only: a library of that name no longer misses.
    std::erase(missing_, fileNameOf(path));
    std::vector<std::string> paths;
    for (const LibraryFile& loaded : openProject_.LoadedLibraries) paths.push_back(loaded.path);
    // The list is written only when a project is open or its folder is known.
    if (openProject_.project.isOpen() || !openProject_.project.folder.empty())
        writeIni(projectFile(), kConfigSection, project_key::Libraries, dependencyList(paths, missing_));
    // The new library is the last element, at index size() - 1.
    addTreeItems(openProject_.LoadedLibraries.size() - 1);
    addLibraryToCompletion(openProject_.completion, library);
    QApplication::restoreOverrideCursor();
}

QTreeWidgetItem* makeLibraryItems(const LibraryFile& library, int memberImage) {
    // The items are made apart from any tree and joined to it at once: the tree's
    // model then takes one insertion instead of one per item.
    QTreeWidgetItem* top = addItem(nullptr, library.name, kImageLibrary);
    const QString path = QString::fromStdString(library.path);
    top->setData(0, kRolePath, path);
    auto commandItem = [&](QTreeWidgetItem* parent, const LibraryCommand* command, int image) {
        QTreeWidgetItem* item = addItem(parent, command->name, image);
        item->setData(0, kRolePath, path);
        // The index comes from the pointer's offset into library.commands, so commandsOf() must
        // yield pointers into that vector.
        item->setData(0, kRoleCommand, static_cast<int>(command - library.commands.data()));
    };
    QTreeWidgetItem* types = addItem(top, "数据类型", kImageDataTypes);
    for (const LibraryGroup& group : library.classGroups) {
        QTreeWidgetItem* item = addItem(types, group.name, kImageClass);
        // Class members show the caller's memberImage, while method-group members always show
        // kImageMethod.
        for (const LibraryCommand* c : library.commandsOf(group)) commandItem(item, c, memberImage);
    }
    for (const LibraryGroup& group : library.methodGroups) {
        QTreeWidgetItem* item = addItem(top, group.name, kImageMethodGroup);
        for (const LibraryCommand* c : library.commandsOf(group)) commandItem(item, c, kImageMethod);
    }
    QTreeWidgetItem* constants = addItem(top, "公开常量", kImageConstants);
    for (const std::string& constant : library.constants) addItem(constants, constant, kImageConstant);
    return top;
}

int commandIndexOf(const QTreeWidgetItem* item) {
    // Library, group and constant items carry no command role, so they give -1.
    if (!item || !item->data(0, kRoleCommand).isValid()) return -1;
    return item->data(0, kRoleCommand).toInt();
}

std::string commandLibraryPath(const QTreeWidgetItem* item) {
    return item ? item->data(0, kRolePath).toString().toStdString() : std::string();
}

void LibraryTree::addTreeItems(std::size_t libraryIndex) {
    if (QTreeWidget* tree = panes_.libraryTree())
        tree->addTopLevelItem(makeLibraryItems(openProject_.LoadedLibraries[libraryIndex], kImageClass));
}

const LibraryCommand* LibraryTree::commandOf(QTreeWidgetItem* item) const {
    const int index = commandIndexOf(item);
    if (index < 0) return nullptr;
    const std::string path = commandLibraryPath(item);
    // The path must match and the index must be in range, so an item whose library is no longer
    // loaded gives nullptr.
    for (const LibraryFile& library : openProject_.LoadedLibraries)
        if (library.path == path && index < static_cast<int>(library.commands.size()))
            return &library.commands[static_cast<std::size_t>(index)];
    return nullptr;
}

void LibraryTree::SelectionChanged(QTreeWidgetItem* item) {
    const LibraryCommand* command = commandOf(item);
    if (!command || !panes_.helpLabel()) return;
    panes_.bottomTab()->setCurrentIndex(0);
    panes_.helpLabel()->setText(QString::fromStdString(commandHelpText(*command)));
}

void LibraryTree::DoubleClicked(QTreeWidgetItem* item) {
    // Deeper than the second level: a class group, a member, a method or a constant.
    if (!item || !item->parent() || !item->parent()->parent()) return;
    insertAtCaret(item->data(0, kRoleName).toString().toStdString());
}

void LibraryTree::LoadButton() {
    // The dialog opens in the program's "lib" folder; a cancelled dialog gives an empty path and
    // nothing loads.
    auto path = FileDialog(dialogs_, {panes_.owner(), false, "请选择符合QMR标准的qlb文件", "支持库文件(*.qlb)|*.qlb|",
                                      config_.ProgramFolder + "lib", ""},
                           "");
    if (!path.empty()) LoadSupportLibrary(path);
}

void LibraryTree::UnloadButton() {
    QTreeWidget* tree = panes_.libraryTree();
    if (!tree || !openProject_.project.isOpen()) return;
    QTreeWidgetItem* item = tree->currentItem();
    // Only top-level library items unload; their kRolePath holds the library's path.
    if (!item || item->parent()) return;
    const std::string path = commandLibraryPath(item);
    const auto library = std::find_if(openProject_.LoadedLibraries.begin(), openProject_.LoadedLibraries.end(),
                                      [&path](const LibraryFile& loaded) { return loaded.path == path; });
    if (library != openProject_.LoadedLibraries.end() && library->name == "标准支持库") {
        kit::KitMessageBox(dialogs_, panes_.owner(), "标准支持库 不允许被卸载。", kBoxOk, config_.MessageTitle, kIconError);
        return;
    }
    // The list is read before the item is deleted. When no loaded library matches the path, the
    // item still goes and the list is written back unchanged.
    std::string list = readIni(projectFile(), kConfigSection, project_key::Libraries);
    delete item;
    if (library != openProject_.LoadedLibraries.end()) {
        list = removeDependency(list, std::filesystem::path(library->path).filename().string());
        // Each remaining command item indexes only into its own library, so erasing one library
        // leaves the others' items valid.
        openProject_.LoadedLibraries.erase(library);
    }
    writeIni(projectFile(), kConfigSection, project_key::Libraries, list);
}

void LibraryTree::clear() {
    // Tree items are not removed here; LoadProjectLibraries() clears the tree.
    openProject_.LoadedLibraries.clear();
    missing_.clear();
}

}  // namespace qmr
