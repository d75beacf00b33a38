// Output line tags.
#include "shared/OutputLine.h"

#include <iterator>

namespace qmr {

namespace {
// Indexed by the OutputKind value, so the order must match kOutputDebug through
// kOutputRuntimeError.
constexpr std::string_view kTags[] = {"[调试信息] -> ", "[编译信息] -> ", "[语法错误] -> ", "[正在处理] -> ",
                                      "[运行错误] -> "};
constexpr int kTagCount = static_cast<int>(std::size(kTags));
}  // namespace

std::string outputLine(std::string_view text, int kind) {
    // A kind outside 0 to kTagCount-1, such as kOutputNote (-1), gets no tag, so the text stands
    // alone.
    std::string line(kind >= 0 && kind < kTagCount ? kTags[kind] : std::string_view());
    return line.append(text);
}

bool isErrorLine(std::string_view line) {
    // Only a tag at the very start counts.
    return line.starts_with(kTags[kOutputRuntimeError]) || line.starts_with(kTags[kOutputSyntax]);
}

}  // namespace qmr
