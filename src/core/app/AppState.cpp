// Start-up: the tool mode, the documents folder and the shared patterns.
#include "app/AppState.h"

#include "run/RunnerFile.h"

namespace qmr {

StartMode prepareStartUp(ProgramConfig& config, SharedPatterns& patterns) {
    config.settings.toolMode = config.readConfig(config::ToolMode);
    if (isToolboxMode(config.settings.toolMode)) return StartMode::Toolbox;
    prepareWorkstation(config, patterns);
    return StartMode::Workstation;
}

void prepareWorkstation(ProgramConfig& config, SharedPatterns& patterns) {
    // A workstation that was killed during a run left its runner file behind.
    removeLeftoverRunnerFiles(config.ProgramFolder);
    config.MessageTitle = kMessageTitleText;
    config.DocumentsFolder = userDocumentsFolder();
    if (!patterns.compiled()) patterns.compile();
}

}  // namespace qmr
