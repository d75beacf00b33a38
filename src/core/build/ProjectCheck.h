// The check before a run, a publication or a library compilation, and the output
// lines every build step writes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

class RegExp;

/// Kinds of output lines and their tags.
enum OutputKind {
    kOutputDebug = 0,
    kOutputCompile = 1,
    kOutputSyntax = 2,
    kOutputWorking = 3,
    kOutputRuntimeError = 4,  ///< the first line of an error that stopped the game
};

/// `text` with the tag of `kind` in front ("[调试信息] -> ", "[编译信息] -> ",
/// "[语法错误] -> ", "[正在处理] -> ", "[运行错误] -> "); other kinds get no tag.
std::string outputLine(std::string_view text, int kind);

/// True for an output line that reports an error (a syntax error or the first
/// line of a runtime error), which the output pane shows in red.
bool isErrorLine(std::string_view line);

/// Where output lines go.
using OutputSink = std::function<void(const std::string& text, int kind)>;

/// Follows the require lines of `text` outside its comments (sub-match 1 of
/// `requirePattern` names the script, a "\" read as "/", dots as folders as Lua reads
/// them, or else kept when a file is named so): each required script of `projectFolder`
/// that is not listed yet must exist and pass `checkFile` (which returns an error text
/// or ""), is appended to `list`, and is scanned in turn. Reports the first problem to
/// `out` and returns false.
bool ScanRequires(std::string_view text, const std::string& projectFolder, const RegExp& requirePattern,
                  const std::function<std::string(const std::string&)>& checkFile, std::vector<std::string>& list,
                  const OutputSink& out);

/// Five characters for a runner file: each a digit with chance 1 in 3, else a
/// lower-case letter.
std::string runnerName();

/// A field of paths, each followed by "|".
std::string joinPaths(const std::vector<std::string>& paths);

}  // namespace qmr
