// Start-up of the windowed program.
#include "app/Program.h"

#include "kit/DialogService.h"

namespace qmr {

bool runEngineCheck(AppState& state, DialogService& dialogs) {
    EngineCheck check = CheckEngine(state.ProgramFolder);
    if (!check.ok) {
        dialogs.messageBox({nullptr, check.text, kBoxOk, check.title, kIconError});
        return false;
    }
    state.engine = std::move(check.engine);
    state.engineBridge.setEngine(state.engine.get());
    return true;
}

Program::Program(AppState& state, DialogService& dialogs) : state_(state), dialogs_(dialogs) {}

StartMode Program::StartUp() {
    const StartMode mode = prepareStartUp(state_);
    if (mode == StartMode::Toolbox) {
        toolbox_ = new ToolboxWindow(state_, dialogs_);
        toolbox_->show();
        return mode;
    }
    workstation_ = new WorkstationWindow(state_, dialogs_);
    workstation_->show();
    return mode;
}

}  // namespace qmr
