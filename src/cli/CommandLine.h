// The headless command line: `quillmoor SUBCOMMAND ...`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qmr {
struct AppState;
}

namespace qmr::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
/// `quillmoor run --timeout` ended the game, as `timeout` says it ended a command.
inline constexpr int kExitTimedOut = 124;

/// Whether an argument that names no subcommand was meant as a project to open:
/// it holds a "/", starts with "." or "~", names "Project.qmp", or is on disk.
bool looksLikePath(const std::string& arg);

/// True when the arguments ask for the command line rather than the windows
/// (any argument that is not a project to open).
bool wantsCommandLine(int argc, char** argv);

/// Runs the command line for `args` (without the program name), printing results
/// to `out` and problems to `err`. Returns 0 on success, 1 on failure, 2 on bad
/// usage (with a usage line on `err`). Never needs a display.
int runCommandLine(AppState& state, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err);

/// The full help text.
std::string helpText();

}  // namespace qmr::cli
