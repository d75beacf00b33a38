// The parts of the workstation a debug run shows itself in.
#pragma once

class QPlainTextEdit;
class QWidget;

namespace qmr {
namespace kit {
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
    /// Enables the toolbar for a run or for editing.
    virtual void setRunning(bool running) const = 0;
};

}  // namespace qmr
