// The subcommands of the command line, each a function over its operands.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qmr {
struct AppState;
struct EngineState;
struct SharedPatterns;
}

namespace qmr::cli {

using Args = std::vector<std::string>;

/// What checking, running and publishing a project use: the program's folder, the engine
/// and the shared patterns.
struct ProjectTools {
    const std::string& programFolder;
    EngineState& engine;
    SharedPatterns& patterns;
};

/// `quillmoor demo`: what start-up finds, without a display or any change.
int runDemo(AppState& state, const Args& operands, std::ostream& out, std::ostream& err);

/// `quillmoor new game|library PARENT NAME [--force]`: creates a project, prints its folder.
int runNew(const std::string& programFolder, const Args& operands, std::ostream& out, std::ostream& err);

/// `quillmoor check PROJECT`: the check before a run, reported as the output pane shows it.
int runCheck(ProjectTools& tools, const Args& operands, std::ostream& out, std::ostream& err);
/// `quillmoor run PROJECT [--frames N] [--timeout SECONDS]`: the check, then the game through
/// the runner. --frames ends the game after N frames (a frame that never ends is not ended by
/// it); --timeout ends it after SECONDS with a report of where it was, exit status 124. Each
/// takes a whole number from 1 (up to kMaxFrameLimit, kMaxTimeoutSeconds); anything else is a
/// usage error.
int runRun(ProjectTools& tools, const Args& operands, std::ostream& out, std::ostream& err);

/// `quillmoor publish PROJECT -o FILE.qlb`: a library project checked and its entry
/// file compiled into FILE.qlb (".qlb" appended to a name without it, as the save dialog
/// does), with the lines the output pane shows. Exit 1 for a failed
/// check or write, and for a game project (not published by this build).
int runPublish(ProjectTools& tools, const Args& operands, std::ostream& out, std::ostream& err);

/// `quillmoor lib info FILE.qlb`: the library as the viewer shows it.
int runLibInfo(SharedPatterns& patterns, const Args& operands, std::ostream& out, std::ostream& err);
/// `quillmoor lib unpack FILE.qlb`: the library's source text.
int runLibUnpack(const Args& operands, std::ostream& out, std::ostream& err);
/// `quillmoor lib pack SOURCE.lua -o FILE.qlb`.
int runLibPack(const Args& operands, std::ostream& out, std::ostream& err);

/// `quillmoor res list FILE`: the resources in a published runner's resource block, one a
/// line, with the version strings decoded. Exit 1 for a file that cannot be read or has no
/// block, or whose block is damaged.
int runResList(const Args& operands, std::ostream& out, std::ostream& err);

/// The operands of `quillmoor convert`, as its usage line shows them.
inline constexpr const char* kConvertUsage = "--to-dialect|--to-lua FILE|FOLDER [-o OUT]";

/// `quillmoor convert --to-dialect|--to-lua FILE|FOLDER [-o OUT]`: a script, or every ".lua"
/// file under a folder (into OUT, keeping the tree), converted between plain Lua and the
/// dialect, each in the encoding it was read in. A single file without -o goes to `out`.
/// Renamed names are reported on `err`. Exit 1 when a file cannot be read, does not scan
/// (file:line and the reason; nothing is written for it; the other files are converted)
/// or cannot be written; 2 for bad usage (a folder without -o among others).
int runConvert(const Args& operands, std::ostream& out, std::ostream& err);

/// `status`, or a failure with a message on `err` when what was written to `out` did not
/// all arrive (a full disk, a closed pipe).
int finish(int status, std::ostream& out, std::ostream& err);

/// Text with CR LF line breaks shown with plain line feeds.
std::string terminalText(std::string text);

}  // namespace qmr::cli
