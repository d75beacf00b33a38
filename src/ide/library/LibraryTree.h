// The library tree "支持库框": the project's support libraries, their commands with
// help, loading and unloading, and the completion lists they feed.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QTreeWidgetItem;

namespace qmr {

struct ProgramConfig;
struct OpenProject;
struct SharedPatterns;
class DialogService;
class LibraryPanes;
struct LibraryCommand;
struct LibraryFile;

/// Images of the trees' shared image list.
enum TreeImage {
    kImageLibrary = 1,
    kImageConstants = 2,
    kImageClass = 3,
    kImageDataTypes = 4,
    kImageMethod = 5,
    kImageMethodGroup = 6,
    kImageConstant = 7,
};

/// The items of `library`, joined under one free library item: "数据类型" with the
/// classes and their members (which show `memberImage`), the method groups with
/// their methods, and "公开常量" with the constants. Each command item knows its
/// command (`commandIndexOf`) and the library's path.
QTreeWidgetItem* makeLibraryItems(const LibraryFile& library, int memberImage);
/// The index in its library's `commands` of the command `item` stands for; -1 for
/// any other item or none.
int commandIndexOf(const QTreeWidgetItem* item);
/// The library path a command item was made with; empty for any other item.
std::string commandLibraryPath(const QTreeWidgetItem* item);

class LibraryTree : public QObject {
    Q_OBJECT
public:
    /// The tree, its help line and its dialogs' owner are found in `panes`.
    LibraryTree(ProgramConfig& config, OpenProject& openProject, SharedPatterns& patterns,
                DialogService& dialogs, const LibraryPanes& panes);

    /// Loads the libraries named in the project's "依赖库" that are in the "lib" folder.
    /// The names not found stay in the list and are named in one output line.
    void LoadProjectLibraries();
    /// Loads one library file (nothing when that path is loaded already or is gone).
    /// A file that cannot be read or is damaged loads as an empty library and gives
    /// an output line naming it; so does a library whose groups are listed once each.
    void LoadSupportLibrary(const std::string& path);
    /// The selected item changed: a command shows its help.
    void SelectionChanged(QTreeWidgetItem* item);
    /// Double click: items below the second level insert their text at the caret.
    void DoubleClicked(QTreeWidgetItem* item);
    /// "钮加载库" and "钮卸载库".
    void LoadButton();
    void UnloadButton();
    /// Empties the loaded libraries (the project closed); the completion lists stay.
    void clear();

    /// The command an item stands for, or nullptr.
    const LibraryCommand* commandOf(QTreeWidgetItem* item) const;
    /// Inserts text at the caret of the current page; set by the pages.
    std::function<void(const std::string&)> insertAtCaret = [](const std::string&) {};
    /// Where notices go (the output pane's `WriteOutput`).
    std::function<void(const std::string& text, int kind)> WriteOutput = [](const std::string&, int) {};

private:
    void addTreeItems(std::size_t libraryIndex);
    std::string projectFile() const;

    ProgramConfig& config_;
    OpenProject& openProject_;
    SharedPatterns& patterns_;
    DialogService& dialogs_;
    const LibraryPanes& panes_;
    /// Names in the project's "依赖库" whose files were not found; the list keeps them.
    std::vector<std::string> missing_;
};

}  // namespace qmr
