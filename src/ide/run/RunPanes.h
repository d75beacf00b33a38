// The parts of the workstation a debug run shows itself in.
#pragma once

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QWidget;

namespace qmr {
namespace kit {
class StatusBar;
class TabControl;
}

/// The debug run's view of the workstation. Every getter gives null while no workstation
/// is open, and `setRunning` then does nothing.
class RunPanes {
public:
    virtual ~RunPanes() = default;
    /// The window the run's dialogs belong to.
    virtual QWidget* owner() const = 0;
    /// "输出调试", where the check and the run write.
    virtual QPlainTextEdit* outputPane() const = 0;
    /// The bottom pane whose second page holds the output.
    virtual kit::TabControl* bottomTab() const = 0;
    /// The status bar, whose first pane says where a stopped game stands.
    virtual kit::StatusBar* statusBar() const = 0;
    /// Enables the toolbar for a run or for editing.
    virtual void setRunning(bool running) const = 0;
    /// Enables the stepping commands while the game stands at a line, "暂停" while it runs on.
    virtual void setStopped(bool stopped) const = 0;
    /// "调用栈", "变量" and "监视", on the bottom pane's pages of those names.
    virtual QTreeWidget* callStackList() const = 0;
    virtual QTreeWidget* debugVariables() const = 0;
    virtual QTreeWidget* watchList() const = 0;
    /// "调试控制台", the line under the output.
    virtual QLineEdit* debugConsole() const = 0;
};

}  // namespace qmr
