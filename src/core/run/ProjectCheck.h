// The check before a run, a publication or a library compilation, and the output
// lines every build step writes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/OutputLine.h"
#include "shared/RequireNames.h"

namespace qmr {

class RegExp;

/// Where output lines go.
using OutputSink = std::function<void(const std::string& text, int kind)>;

/// True for a module the engine itself provides: bit, ffi, jit and jit.*, string,
/// table, math, io, os, coroutine, debug and package.
bool isEngineModule(std::string_view name);

/// Why the script at `path` cannot be checked or run, as an output line's text, or "" for a
/// readable regular file: "文件不存在 <path>" when nothing stands there, else
/// "文件无法读取 <path>（<reason>）" (a folder, a FIFO, a device, a file over 256 MiB).
std::string scriptRefusal(const std::string& path);

/// The script that `require(name)` loads from `projectFolder`: a "\" in the name is read
/// as "/", and Lua reads the dots of a name as folders ("a.b" is "a/b.lua"); a file named
/// with the dots ("a.b.lua") serves when there is no such folder's file.
std::string requiredScriptPath(const std::string& projectFolder, std::string name);

/// `text` with every comment blanked out by spaces (its line breaks kept, every other
/// byte where it was), so that a require line the user has commented out is not followed.
std::string withoutComments(std::string_view text);

/// Follows the require lines of `text` outside its comments (sub-match 1 of
/// `requirePattern` names the script, a "\" read as "/", dots as folders as Lua reads
/// them, or else kept when a file is named so): each required script of `projectFolder`
/// that is not listed yet must be a readable file (see `scriptRefusal`; a module the engine
/// provides is passed over when no such script exists) and pass `checkFile` (which returns an error text
/// or ""), is appended to `list`, and is scanned in turn. Reports the first problem to
/// `out` and returns false.
bool ScanRequires(std::string_view text, const std::string& projectFolder, const RegExp& requirePattern,
                  const std::function<std::string(const std::string&)>& checkFile, std::vector<std::string>& list,
                  const OutputSink& out);

/// Five characters for a runner file: each a digit with chance 1 in 3, else a
/// lower-case letter.
std::string runnerName();

}  // namespace qmr
