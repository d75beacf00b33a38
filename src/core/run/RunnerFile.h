// Where a debug run's runner file goes, clearing away the ones a run left behind,
// and how the end of a runner killed by a signal is told.
#pragma once

#include <string>
#include <vector>

namespace qmr {

/// The folders a runner file may lie in: the program folder when the user can
/// write it, else a folder of the user's own under the runtime folder
/// ($XDG_RUNTIME_DIR, else the system's temporary folder), created on demand
/// with mode 0700. Each ends with "/"; "" when no folder can be had.
std::string runnerFileFolder(const std::string& programFolder);

/// The runtime folder of `runnerFileFolder`, whether or not it exists yet.
std::string userRuntimeRunnerFolder();

/// True for a file name that a runner file has: five lower-case letters or
/// digits, then ".tmp".
bool isRunnerFileName(const std::string& name);

/// Places a runner file for `runner` (a program file) under a random name ("?????.tmp",
/// see `runnerName`) in `runnerFileFolder(programFolder)`, the program folder when that
/// gives none: a second link to the program, which is busy while it runs and whose name can
/// go without the program, else a copy where links cannot be made. Returns its path; ""
/// when neither could be written, `tried` then being the path it could not write.
std::string placeRunnerFile(const std::string& programFolder, const std::string& runner, std::string& tried);

/// Removes the runner files that runs left behind (the program was killed) in the
/// program folder and in the user's runtime folder. A runner file that is still
/// running (another workstation's game) is left alone. Returns the paths removed.
std::vector<std::string> removeLeftoverRunnerFiles(const std::string& programFolder);

/// The output line's text for a runner that a signal ended: "调试器被信号 SIGSEGV (11) 终止".
std::string signalEndText(int signalNumber);

}  // namespace qmr
