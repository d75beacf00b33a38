// The parts of the workstation the pages and their code assistance work in.
#pragma once

class QTreeWidget;
class QWidget;

namespace qmr {
namespace kit {
class StatusBar;
class TabControl;
}

/// The pages' view of the workstation. Every getter gives null while no workstation is open.
class EditorPanes {
public:
    virtual ~EditorPanes() = default;
    /// The window the pages' dialogs belong to.
    virtual QWidget* owner() const = 0;
    /// The work tab, one page per document.
    virtual kit::TabControl* workTab() const = 0;
    virtual kit::StatusBar* statusBar() const = 0;
    /// The outline of the pages' functions.
    virtual QTreeWidget* outlineTree() const = 0;
    /// The variables the pages declare.
    virtual QTreeWidget* variableTree() const = 0;
};

}  // namespace qmr
