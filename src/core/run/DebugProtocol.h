// The line protocol between a debug runner and whoever started it (the command line, the
// workstation): one message a line, UTF-8, fields separated by a tab.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// A field as written in a message (and in the project's breakpoint file): tab, line feed and
/// backslash become "\t", "\n" and "\\".
std::string escapeField(std::string_view text);

/// The text of an escaped field. An unknown escape or a lone backslash at the end stays as written.
std::string unescapeField(std::string_view field);

/// Splits a line (without its line break) at its tabs and unescapes each field.
std::vector<std::string> splitFields(std::string_view line);

/// Joins fields escaped, tab-separated, without a line break.
std::string joinFields(const std::vector<std::string>& fields);

/// A breakpoint: a project-relative script path (forward slashes) and a 1-based line; it stops
/// at its `hitCount`-th hit and after (0: at every hit) when `condition` (a dialect expression,
/// empty: none) holds.
struct DebugBreakpoint {
    std::string path{};
    int line = 0;
    bool enabled = true;
    int hitCount = 0;
    std::string condition{};
    bool operator==(const DebugBreakpoint&) const = default;
};

/// Where a variable list comes from.
enum class VariableScope { Locals, Upvalues, Globals, Table };

/// What the starter asks the runner. Each request but `pause` is served on the game's thread
/// (at the next frame boundary, or while the game is stopped); one with an `id` answers with
/// events of the same id, ending with `Done` or `Result`.
struct DebugRequest {
    enum class Kind {
        Break,     ///< sets `breakpoint` (one at the same place is replaced)
        Unbreak,   ///< removes the breakpoint at breakpoint.path:breakpoint.line
        Go,        ///< the initial breakpoints are given: the entry script may run
        Continue,  ///< runs on from a stop
        StepOver,
        StepInto,
        StepOut,
        Pause,     ///< stops at the next line of game code
        Stack,     ///< the call stack of the stop: `Frame` events
        Variables, ///< `scope` of `frame` (Table: the table `ref` from `offset`): `Variable` events
        Evaluate,  ///< `code` in `frame` (-1: between two frames, globals only): a `Result`
        Reload,    ///< the script at `path` reloaded into the running game
    };
    Kind kind = Kind::Continue;
    int id = 0;
    DebugBreakpoint breakpoint{};
    VariableScope scope = VariableScope::Locals;
    int frame = 0;
    int ref = 0;
    int offset = 0;
    std::string code{};
    std::string path{};
    bool operator==(const DebugRequest&) const = default;
};

/// Why a game stopped.
enum class StopReason { Breakpoint, Step, Pause, Error };

/// What the runner tells the starter.
struct DebugEvent {
    enum class Kind {
        Stopped,   ///< the game stands at path:line for `reason`; `text` is an error's message
        Running,   ///< the game runs on after a stop
        Frame,     ///< a frame of the stack: `index`, path:line, `name` its function
        Variable,  ///< `name` = `text`; `ref` a table to open (0: none); a `more` > 0 is the
                   ///< "更多…" marker: ask again from that offset
        Result,    ///< an evaluation's `text`, `ok` false when it failed
        Done,      ///< the last answer to request `id`
    };
    Kind kind = Kind::Done;
    int id = 0;
    StopReason reason = StopReason::Breakpoint;
    std::string path{};
    int line = 0;
    int index = 0;
    std::string name{};
    std::string text{};
    int ref = 0;
    int more = 0;
    bool ok = true;
    bool operator==(const DebugEvent&) const = default;
};

/// The line (ending with "\n") that carries a request or an event.
std::string encodeRequest(const DebugRequest& request);
std::string encodeEvent(const DebugEvent& event);

/// The request or event a line (without its line break) carries; nullopt for a line that is
/// none (an unknown kind, missing fields, a number that is no number).
std::optional<DebugRequest> decodeRequest(std::string_view line);
std::optional<DebugEvent> decodeEvent(std::string_view line);

/// A breakpoint as the command line writes it, "FILE:LINE[#HITS][ CONDITION]": "Game.lua:12",
/// "Game.lua:12#3" (from the third hit on), "Game.lua:12 分数 > 5" (the condition is the rest
/// after the first space). nullopt when there is no ":" followed by a line number from 1 on, no
/// path before it, a hit count that is no number from 1 on, or a blank condition.
std::optional<DebugBreakpoint> parseBreakpointPlace(std::string_view text);

}  // namespace qmr
