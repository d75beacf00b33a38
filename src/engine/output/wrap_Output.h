// Registers the output module's functions in a Lua state.
#pragma once

struct lua_State;

namespace kel::output {

/// Sets the global functions of the output module (print) in `L`.
void open(lua_State* L);

}  // namespace kel::output
