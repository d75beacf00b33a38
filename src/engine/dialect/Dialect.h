// The dialect: Chinese reserved words translated to Lua's on the token level.
#pragma once

#include <string>
#include <string_view>

namespace kel {

/// One reserved word of the dialect and the Lua keyword it stands for.
struct DialectWord {
    std::string_view dialect;
    std::string_view lua;
};

/// The reserved words of the dialect ("函数" -> "function", ...), from the shared keyword table.
const DialectWord* dialectWords(std::size_t* count);

/// Translates dialect source (UTF-8) to Lua: a reserved word becomes its Lua
/// keyword only where it is a whole name token, with tokens read as LuaJIT reads
/// them (the shared scanner). Strings, long strings, comments and numbers are
/// copied unchanged, and so is every line break, so line numbers stay the user's.
/// Binary chunks (starting with ESC) are returned unchanged. Never fails: whatever
/// Lua would reject is left for Lua to report.
std::string translateDialect(std::string_view source);

/// Rewrites a Lua error message to name dialect words: every quoted keyword
/// that has a dialect word ("'end'", "'function'") is shown as that word
/// ("'结束'", "'函数'"). Other text is kept.
std::string dialectMessage(std::string_view message);

}  // namespace kel
