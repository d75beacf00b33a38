// Live reload of a running game's script: new function bodies, the game's data kept.
#pragma once

struct lua_State;

namespace kel::reload {

/// Prepares `L` for reloads: keeps the standard functions the reload works with as they are
/// now, before any game can replace them. Called by Kel_openlibs.
void open(lua_State* L);

/// Reloads the dialect script at `path` into the running game of `L` (see Kel_reload in
/// kel.h): its functions replace the game's, its data is left as the game has it. Reports
/// the result as one debug line. Returns 0 on success; non-zero, with nothing changed,
/// when the file cannot be read or compiled or its top level fails.
int reloadScript(lua_State* L, const char* path);

}  // namespace kel::reload
