// How a runner is started, for the command line and the workstation alike: its program,
// its arguments and the environment it gets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/RunnerArguments.h"

namespace qmr {

/// What a run asks of the runner beyond its arguments.
struct RunnerLaunchOptions {
    std::string programFolder;         ///< ends with "/"; where the engine lies
    std::string runnerPath;            ///< the file to start; empty: `runnerProgram(programFolder)`
    std::optional<std::string> frames; ///< the frame limit, as checked by `parseWholeNumber`
    bool englishErrors = false;        ///< the game's messages in English, as the check's are
    std::string debugSocket{};         ///< where the runner listens for a debugger; empty: none
    bool waitForBreakpoints = false;   ///< the entry script waits for the debugger's "go"
};

/// A runner ready to be started: the file, the arguments after its name and its whole
/// environment ("NAME=value" each).
struct RunnerLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

/// The debug runner of the program folder `programFolder` (which ends with "/").
std::string runnerProgram(const std::string& programFolder);

/// The runner for `arguments` with `inherited` ("NAME=value" each) as the environment to
/// start from. The runner ends with this process (its number in QMR_PARENT_PID); a frame
/// limit is QMR_FRAMES; English errors set QMR_ERRORS to "en" (else the inherited value
/// stays); a debug socket is QMR_DEBUG_SOCKET, and waiting for breakpoints QMR_DEBUG_WAIT=1
/// (an inherited QMR_DEBUG_SOCKET or QMR_DEBUG_WAIT is dropped otherwise); a runner outside the program folder finds the engine through LD_LIBRARY_PATH,
/// the program folder put in front of the inherited path.
RunnerLaunch runnerLaunch(const RunnerArguments& arguments, const RunnerLaunchOptions& options,
                          const std::vector<std::string>& inherited);

/// This process's environment, "NAME=value" each.
std::vector<std::string> currentEnvironment();

}  // namespace qmr
