// The runner's program, arguments and environment.
#include "run/RunnerLaunch.h"

#include <unistd.h>

#include "shared/RunnerEnvironment.h"

extern char** environ;

namespace qmr {
namespace {

/// Sets `name` to `value` in `environment`, in place of an inherited value.
void setVariable(std::vector<std::string>& environment, const std::string& name, const std::string& value) {
    const std::string prefix = name + "=";
    for (std::string& entry : environment)
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            entry = prefix + value;
            return;
        }
    environment.push_back(prefix + value);
}

/// Removes `name` from `environment`.
void dropVariable(std::vector<std::string>& environment, const std::string& name) {
    const std::string prefix = name + "=";
    std::erase_if(environment, [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; });
}

/// The value of `name` in `environment`, or "".
std::string variable(const std::vector<std::string>& environment, const std::string& name) {
    const std::string prefix = name + "=";
    for (const std::string& entry : environment)
        if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
    return {};
}

}  // namespace

std::string runnerProgram(const std::string& programFolder) { return programFolder + QMR_RUNNER_FILE; }

RunnerLaunch runnerLaunch(const RunnerArguments& arguments, const RunnerLaunchOptions& options,
                          const std::vector<std::string>& inherited) {
    RunnerLaunch launch{options.runnerPath.empty() ? runnerProgram(options.programFolder) : options.runnerPath,
                        arguments.toList(), inherited};
    std::vector<std::string>& environment = launch.environment;
    // Named by the starter: had it ended before the runner looks, getppid would give whoever adopted it.
    setVariable(environment, QMR_PARENT_PID_VARIABLE, std::to_string(::getpid()));
    if (options.frames) setVariable(environment, QMR_FRAMES_VARIABLE, *options.frames);
    if (options.englishErrors) setVariable(environment, QMR_ERRORS_VARIABLE, QMR_ERRORS_ENGLISH);
    // A runner started from a debugged game's process does not take its starter's channel.
    dropVariable(environment, QMR_DEBUG_SOCKET_VARIABLE);
    dropVariable(environment, QMR_DEBUG_WAIT_VARIABLE);
    if (!options.debugSocket.empty()) {
        setVariable(environment, QMR_DEBUG_SOCKET_VARIABLE, options.debugSocket);
        if (options.waitForBreakpoints) setVariable(environment, QMR_DEBUG_WAIT_VARIABLE, "1");
    }
    const std::string runnerFolder = launch.program.substr(0, launch.program.rfind('/') + 1);
    if (runnerFolder != options.programFolder) {
        const std::string before = variable(environment, "LD_LIBRARY_PATH");
        setVariable(environment, "LD_LIBRARY_PATH", options.programFolder + (before.empty() ? "" : ":" + before));
    }
    return launch;
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);
    return environment;
}

}  // namespace qmr
