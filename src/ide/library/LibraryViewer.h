// The library viewer: one ".qlb" file at a time, apart from any project, with its
// header, classes, methods, constants and the help of a selected command.
#pragma once

#include <string>

#include "kit/Kit.h"
#include "library/LibraryFile.h"

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace qmr {

struct ProgramConfig;
struct SharedPatterns;
class DialogService;

/// "支持库查看器": the tree "支持库框", the information box beside it, the buttons
/// "打开支持库" and "关闭支持库", and a hint; library files dropped on the tree are shown.
class LibraryViewer : public kit::KitWindow {
    Q_OBJECT
public:
    /// Builds the window, empty and not yet shown.
    /// Libraries are chosen from the program's "lib" folder and read with `patterns`
    /// (compiled when they are not yet).
    LibraryViewer(const ProgramConfig& config, SharedPatterns& patterns, DialogService& dialogs);
    ~LibraryViewer() override;

    /// "打开支持库": asks for a ".qlb" file in the "lib" folder and shows it.
    void OpenViewedLibrary();
    /// Shows the library at `path`, unless one is shown already (nothing happens
    /// then). A file that cannot be read or unpacked shows as a library with empty
    /// name, version and remark; nothing is reported.
    void ShowLibrary(const std::string& path);
    /// "关闭支持库": empties the tree, the library and the information box.
    void CloseViewedLibrary();
    /// A command item shows its help in the information box; other items change nothing.
    void SelectionChanged(QTreeWidgetItem* item);

    QTreeWidget* tree() const { return tree_; }
    QPlainTextEdit* infoBox() const { return info_; }
    /// The library shown; empty while none is.
    const LibraryFile& library() const { return library_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setInfoText(const std::string& text);

    const ProgramConfig& config_;
    SharedPatterns& patterns_;
    DialogService& dialogs_;
    LibraryFile library_;
    QTreeWidget* tree_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
};

}  // namespace qmr
