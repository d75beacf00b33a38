// The one object that owns the state the whole program shares, made of its parts.
#pragma once

#include <memory>
#include <string>

#include "app/ProgramConfig.h"
#include "run/EngineBridge.h"
#include "project/OpenProject.h"
#include "script/Completion.h"
#include "script/SharedPatterns.h"

namespace qmr {

/// The shared state: created once by the program's entry and passed by reference.
/// Each part is its own type, and a function takes the part it needs: the program's
/// folders and settings, the open project, the engine, the shared patterns and the
/// typing state.
struct AppState : ProgramConfig, OpenProject, EngineState {
    /// `programFolder` is the folder of the running executable; a missing trailing "/" is added.
    explicit AppState(std::string programFolder) : ProgramConfig(std::move(programFolder)) {}

    SharedPatterns patterns;
    CompletionState typing;  ///< the open project's variables and the current word
};

/// The start-up steps that need no window: reads the tool mode; in workstation
/// mode also runs `prepareWorkstation`. Returns the mode the program runs in.
StartMode prepareStartUp(ProgramConfig& config, SharedPatterns& patterns);

/// Sets `MessageTitle`, reads `DocumentsFolder` and compiles the shared patterns.
void prepareWorkstation(ProgramConfig& config, SharedPatterns& patterns);

}  // namespace qmr
