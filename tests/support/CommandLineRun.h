// The headless command line run in-process, as a test calls it: its exit status and what it
// wrote to each stream.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "cli/CommandLine.h"
#include "support/TempProgramFolder.h"

namespace qmr::test {

struct CliResult {
    int code;
    std::string out, err;
};

/// Runs `quillmoor ARGS...` with a fresh program folder of its own.
inline CliResult runCli(const std::vector<std::string>& args) {
    TempProgramFolder program;
    AppState state(program.path());
    std::ostringstream out, err;
    const int code = cli::runCommandLine(state, args, out, err);
    return {code, out.str(), err.str()};
}

}  // namespace qmr::test
