// The parts of the workstation the library tree works in.
#pragma once

class QLabel;
class QTreeWidget;
class QWidget;

namespace qmr {
namespace kit {
class TabControl;
}

/// The library tree's view of the workstation. Every getter gives null while no
/// workstation is open.
class LibraryPanes {
public:
    virtual ~LibraryPanes() = default;
    /// The window the library tree's dialogs belong to.
    virtual QWidget* owner() const = 0;
    /// "支持库框".
    virtual QTreeWidget* libraryTree() const = 0;
    /// "输出提示", where a command's help shows.
    virtual QLabel* helpLabel() const = 0;
    /// The bottom pane whose first page holds the help.
    virtual kit::TabControl* bottomTab() const = 0;
};

}  // namespace qmr
