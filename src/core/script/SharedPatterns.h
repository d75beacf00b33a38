// The four patterns compiled once at start-up and shared by the outline, the library parser and publishing.
#pragma once

#include <string_view>

#include "platform/RegExp.h"

namespace qmr {

/// The four patterns compiled once at start-up and shared by the outline, the
/// library parser, the compiler, the debug run and publishing.
struct SharedPatterns {
    RegExp FunctionPattern;    ///< function definitions, for the outline
    RegExp DocCommentPattern;  ///< a library's header comment
    RegExp RequirePattern;     ///< require lines; sub-match 1 names the script
    RegExp CommentPattern;     ///< block and line comments

    /// Compiles the four patterns with their exact texts and flags, in order.
    void compile();
    bool compiled() const { return FunctionPattern.ok(); }
};

/// The pattern texts, exactly as they are compiled.
namespace pattern_text {
inline constexpr std::string_view Function = "(\\S.*)=.*函数 [\\s\\S]*?结束|函数 (.*)\\([\\s\\S]*?结束";
inline constexpr std::string_view DocComment = "--&\\[\\[[\\s\\S]*?\\--&]\\]|--&.*";
inline constexpr std::string_view Require = "require.*\"(.*)\"";
inline constexpr std::string_view Comment = "--\\[\\[[\\s\\S]*?\\--]\\]|--.*";
}  // namespace pattern_text

}  // namespace qmr
