// LuaJIT's error messages shown in clear Chinese with the dialect's words, from one table.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kel {

/// How error messages are worded.
enum class ErrorLanguage {
    Chinese,  ///< LuaJIT's messages rewritten in Chinese, the traceback as a short call list
    English,  ///< LuaJIT's own wording; only its quoted keywords become dialect words
};

/// One kind of message LuaJIT (its parser, its runtime, its libraries and the engine's
/// loaders) produces. `english` is LuaJIT's text with slots: {type} a type name, {tname}
/// an expected type's name, {kind} a variable's kind, {what} a limited thing, {n} a
/// number, {name} a name kept as it is, {token} a parser token, {near} the token an
/// error is near (always last), {text} a nested message, {lines} a list of "\n\t" lines,
/// each a nested message. `chinese` says the same, with %1, %2, ... for the slots in
/// their order; a quoted Lua keyword in it ('for') shows as its dialect word.
struct ErrorKind {
    std::string_view english;
    std::string_view chinese;
};

/// The table of message kinds, most specific first: a text is of the first kind it matches.
std::span<const ErrorKind> errorKinds();

/// The index in `errorKinds()` of the kind `body` (a message without its location)
/// is, or -1 when it is none of them.
int findErrorKind(std::string_view body);

/// An error message as the engine shows it: a message of a known kind (after an optional
/// "chunk:line: " location, which is kept exactly) is worded in `language`, and so is
/// the traceback that follows it ("stack traceback:" and its lines; in Chinese the
/// header "调用经过：" and lines "  file:line: 在函数 'f' 中", frames of unnamed C
/// functions left out). Any other message, such as one a script gives to error(), is
/// returned unchanged, and so is a message too long to be one of LuaJIT's.
std::string errorMessageText(std::string_view message, ErrorLanguage language);

}  // namespace kel
