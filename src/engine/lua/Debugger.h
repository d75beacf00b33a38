// The debugger of a running game: breakpoints, steps, pause, a stop at an error, and what a
// stopped game shows (see the Kel_debug functions in kel.h).
#pragma once

#include <string>

#include "kel.h"

namespace kel::debugger {

/// Starts debugging `L` (Kel_debugstart). False when a state is debugged already.
bool start(lua_State* L, Kel_Stopped stopped, Kel_Serve serve, void* userdata);

/// Ends the debugger of `L`, if any, before the state closes.
void stop(lua_State* L);

void setBreakpoint(lua_State* L, const char* path, int line, bool enabled, int hitCount, const char* condition);
void removeBreakpoints(lua_State* L, const char* path, int line);
void pause(lua_State* L);
void askServe(lua_State* L);
int frames(lua_State* L, Kel_Frame frame, void* userdata);
int variables(lua_State* L, int scope, int frame, int ref, int offset, Kel_Variable variable, void* userdata);
int evaluate(lua_State* L, int frame, const char* code, Kel_Text result, void* userdata);

/// The Lua text `lua` translated from project script `chunkname`, as a debugged state loads it:
/// with checks that let the debugger hear when the script's functions start while the script
/// has a breakpoint (no line moves). `lua` itself when nothing is debugged.
std::string instrument(lua_State* L, const char* chunkname, std::string lua);

/// Tells the debugger that the function on top of `L` was just loaded from `chunkname`: a
/// project script with a breakpoint is made to run interpreted. Nothing when nothing is debugged.
void loaded(lua_State* L, const char* chunkname);

/// From the engine's error handler, before the stack unwinds: stops at the game's line of the
/// error `message` when `L` is debugged. Level 0 is the handler.
void atError(lua_State* L, const std::string& message);

}  // namespace kel::debugger
