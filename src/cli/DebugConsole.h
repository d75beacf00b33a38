// `quillmoor run PROJECT --break FILE:LINE`: a debugged game driven by commands read from a stream.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "run/DebugSession.h"

namespace qmr::cli {

/// The console's commands, as `quillmoor --help` and a wrong command show them.
inline constexpr const char* kDebugCommands =
    "c 继续，n 单步跳过，s 单步进入，o 单步跳出，p 表达式 求值（也可以是语句），bt 调用栈，q 结束游戏";

/// Sends `breakpoints` and "go" over `session` (connected to a runner waiting for them), then
/// at each stop prints where the game stands (script:line, the source line of the project
/// folder `folder`, the locals) and reads commands from `in` until one runs the game on.
/// Returns when the runner closes the channel, or after `endGame` was called for `q` or the
/// end of `in` at a stop.
void runDebugConsole(DebugSession& session, const std::vector<DebugBreakpoint>& breakpoints, const std::string& folder,
                     std::istream& in, std::ostream& out, const std::function<void()>& endGame);

}  // namespace qmr::cli
