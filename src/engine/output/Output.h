// Where a Lua state's output lines go: print and the engine's own messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct lua_State;

namespace kel::output {

/// Receives one line (without its line break) and its kind (0 debug, 4 the first
/// line of an error that stopped the game).
using Sink = void (*)(void* userdata, const char* text, std::size_t length, int kind);

/// Sends the state's lines to `sink`; a null `sink` restores the default, which
/// writes each line tagged to standard output and flushes it.
void setSink(lua_State* L, Sink sink, void* userdata);

/// Writes `text` through the state's sink (the default one when `L` is null), one
/// line for each of its line breaks: the first line with `firstKind`, the rest as
/// kind 0. A line's "\r" before its "\n" is dropped.
void write(lua_State* L, std::string_view text, int firstKind);

/// `print`'s line: the stack's values as `tostring` gives them, separated by tabs.
/// A value whose `tostring` gives no string adds nothing.
std::string_view printLine(lua_State* L, int count, std::string& buffer);

}  // namespace kel::output
