// The parts of the workstation a project opens and closes in.
#pragma once

#include <string>
#include <vector>

class QTimer;
class QTreeWidget;
class QWidget;

namespace qmr {
namespace kit {
class StatusBar;
}

/// The project controller's view of the workstation. Every getter gives null (or "")
/// while no workstation is open, and the other calls then do nothing.
class ProjectPanes {
public:
    virtual ~ProjectPanes() = default;
    /// The window the controller's dialogs belong to.
    virtual QWidget* owner() const = 0;
    /// Opens the workstation when there is none.
    virtual void openWorkstation() const = 0;
    /// The folder history item `n` (1..3) of the "程序" menu opens; "" for none.
    virtual std::string historyEntry(int n) const = 0;
    /// Sets the texts of the history items of the "程序" menu.
    virtual void setHistoryTexts(const std::vector<std::string>& entries) const = 0;
    /// Shows the project panes and hides the start page (on), or the reverse.
    virtual void ShowProjectPanes(bool on) const = 0;
    /// Empties what an open project showed: the status bar's panes, the outline, the
    /// library tree, the help, the output, the search results and the pages' tabs.
    virtual void ClearProjectPanes() const = 0;
    virtual void RegisterShortcuts() const = 0;
    virtual void UnregisterShortcuts() const = 0;
    /// The switch "消息循环".
    virtual void setMessageLoop(bool on) const = 0;
    virtual kit::StatusBar* statusBar() const = 0;
    /// The project's files.
    virtual QTreeWidget* fileTree() const = 0;
};

}  // namespace qmr
