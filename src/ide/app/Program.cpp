// Start-up of the windowed program.
#include "app/Program.h"

namespace qmr {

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
