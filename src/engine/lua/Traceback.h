// Call lists that name a function by the global holding it where LuaJIT can only give its place.
#pragma once

struct lua_State;

namespace kel {

/// Pushes onto `L` what luaL_traceback(L, L1, message, level) pushes ("message\nstack traceback:"
/// and a line for each frame of `L1` from `level`), except that a Lua function LuaJIT names only
/// by its place ("in function <Game.lua:20>"), as happens when C called it (the frame loop calls
/// 更新游戏 and 显示游戏, the runner 入口), is named by the global that holds it
/// ("in function '更新游戏'") or else by a field of a global table ('玩家.移动'). A place shared
/// by frames of differently named or unnamed functions stays a place. Reads `L1`'s globals
/// raw, so it is safe from a hook; never raises an error of its own.
void pushTraceback(lua_State* L, lua_State* L1, const char* message, int level);

}  // namespace kel
