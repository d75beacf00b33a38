// What the workstation's debugger sends and shows, as plain data: the breakpoint requests that
// bring a running game up to date, the stop's status text and the project's watch list.
#pragma once

#include <string>
#include <vector>

#include "project/Breakpoints.h"
#include "run/DebugProtocol.h"

namespace qmr {

/// The watch list's file name inside the project's ".quillmoor" folder.
inline constexpr const char* kWatchFileName = "监视";

/// The enabled ones of `breakpoints` as the runner takes them.
std::vector<DebugBreakpoint> debugBreakpoints(const std::vector<Breakpoint>& breakpoints);

/// The Break and Unbreak requests that turn the runner's `sent` breakpoints into `wanted`:
/// an Unbreak for each place no longer wanted, a Break for each new or changed one.
std::vector<DebugRequest> breakpointRequests(const std::vector<DebugBreakpoint>& sent,
                                             const std::vector<DebugBreakpoint>& wanted);

/// The status bar's text while the game stands at `line` of the script `path`:
/// "已停在 Game.lua 第 12 行" (the script's file name only).
std::string stoppedText(const std::string& path, int line);

/// "<folder>/.quillmoor/监视".
std::string watchFilePath(const std::string& projectFolder);

/// The project's watch expressions, one a line (blank lines skipped); none when the file is
/// missing or cannot be read.
std::vector<std::string> readWatches(const std::string& projectFolder);

/// Writes the watch list atomically, one expression a line, making its folder when missing;
/// an empty list removes the file. False with the reason in `error`.
bool writeWatches(const std::string& projectFolder, const std::vector<std::string>& watches,
                  std::string* error = nullptr);

}  // namespace qmr
