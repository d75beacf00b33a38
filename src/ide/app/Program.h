// Start-up of the windowed program: chooses the toolbox or the workstation.
#pragma once

#include <QObject>
#include <QPointer>

#include "app/Windows.h"
#include "settings/AppState.h"

namespace qmr {

class DialogService;

/// The engine check that runs before `StartUp`, in both modes: on failure it
/// shows its message through `dialogs` and returns false, and the program ends.
/// On success the engine stays loaded in `state`.
bool runEngineCheck(AppState& state, DialogService& dialogs);

/// Owns the top-level windows for the program's run.
class Program : public QObject {
    Q_OBJECT
public:
    Program(AppState& state, DialogService& dialogs);

    /// Reads the tool mode and opens the toolbox (exactly "1") or the workstation,
    /// after the start-up steps that need no window. Returns the mode chosen.
    StartMode StartUp();

    /// True while at least one of the program's windows exists.
    bool hasWindows() const { return workstation_ || toolbox_; }

    WorkstationWindow* workstation() const { return workstation_; }
    ToolboxWindow* toolbox() const { return toolbox_; }

private:
    AppState& state_;
    DialogService& dialogs_;
    QPointer<WorkstationWindow> workstation_;
    QPointer<ToolboxWindow> toolbox_;
};

}  // namespace qmr
