// The watch over a running game: from a thread of its own it sees a frame that does not end and
// has the game's code report where it is, through a hook that thread sets (lua_sethook is the
// one Lua call that is safe from another thread or a signal handler).
#pragma once

struct lua_State;

namespace kel::watch {

/// Gives `L` its frame beat (FrameBeat.h). Called by Kel_openlibs.
void openBeat(lua_State* L);

/// Starts watching `L` from the thread that runs it (see Kel_watch in kel.h). False when it
/// cannot start, or another state is watched already.
bool start(lua_State* L, double seconds);

/// Has `L` report where it is and end the process (see Kel_stopandreport). Safe from a signal
/// handler and from any thread; nothing when `L` is not watched.
void stopWithReport(lua_State* L);

/// Makes the compiled code `L` runs now leave for the interpreter at its next line, so that a
/// hook just set is called. Safe from any thread; nothing when `L` is not watched.
void kick(lua_State* L);

/// Ends the watch over `L`, if any, from the thread that runs it: before the state closes.
void stop(lua_State* L);

}  // namespace kel::watch
