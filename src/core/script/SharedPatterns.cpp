// The shared patterns, compiled with their texts and flags.
#include "script/SharedPatterns.h"

namespace qmr {

void SharedPatterns::compile() {
    FunctionPattern = RegExp(pattern_text::Function, {.ignoreCase = false, .multiline = true});
    DocCommentPattern = RegExp(pattern_text::DocComment, {.ignoreCase = true, .multiline = true});
    RequirePattern = RegExp(pattern_text::Require, {.ignoreCase = true, .multiline = true});
    CommentPattern = RegExp(pattern_text::Comment, {.ignoreCase = true, .multiline = true});
}

}  // namespace qmr
