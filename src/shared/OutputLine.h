// The output lines every build step and every game writes: kinds and their tags.
#pragma once

#include <string>
#include <string_view>

namespace qmr {

/// Kinds of output lines and their tags.
enum OutputKind {
    kOutputNote = -1,  ///< a line for the user without a tag (where a sample's copy is)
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

}  // namespace qmr
