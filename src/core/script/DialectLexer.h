// Styling the dialect for the editor, line by line, with the Lua lexer's style numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace qmr {

/// Style numbers, as Scintilla's Lua lexer numbers them.
enum DialectStyle {
    kStyleDefault = 0,
    kStyleBlockComment = 1,
    kStyleLineComment = 2,
    kStyleNumber = 4,
    kStyleKeyword = 5,
    kStyleString = 6,
    kStyleOperator = 10,
    kStyleIdentifier = 11,
};

/// The words of keyword set 0, exactly as the editor is given them.
inline constexpr std::string_view kEditorKeywords =
    "且 停止 运行 否则 再如果 结束 假 循环首 如果 in 局部 空 not 或 重复 返回 则 真 直到 判断首 如果 执行 函数 创建";

/// True when `word` is one of `kEditorKeywords`.
bool isEditorKeyword(std::string_view word);

/// What is still open at the end of a line: 0 nothing, else a long string or a long
/// comment with its bracket level.
using LexState = std::int32_t;

/// Styles one line (with its line end, UTF-8) that starts in `state`, calling
/// `style(offset, length, style)` for consecutive runs that cover the whole line.
/// Returns the state at its end.
LexState lexDialectLine(std::string_view line, LexState state,
                        const std::function<void(std::size_t, std::size_t, int)>& style);

}  // namespace qmr
