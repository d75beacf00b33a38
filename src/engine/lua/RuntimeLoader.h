// The module `kel` (require "kel"), whose 2D runtime (libkel2d, with SDL and its libraries) loads on first use.
#pragma once

struct lua_State;

namespace kel {

/// The module name under which scripts reach the runtime's table; it is no global of a game.
inline constexpr const char* kModuleName = "kel";
/// File name of the 2D runtime library, found beside libkel.
inline constexpr const char* kRuntimeFileName = "libkel2d.so";
/// The function the runtime library exports: fills the table at `index` with the
/// runtime's sub-tables and functions.
inline constexpr const char* kRuntimeOpenName = "KelRuntime_open";
using RuntimeOpen = void (*)(lua_State* L, int index);

/// Registers the module `kel` in package.preload (the state's globals stay Lua's own), so
/// `require("kel")` gives the runtime's table. Nothing of SDL is loaded until a script first
/// reads a field of it; then the runtime library is loaded and fills the table. When it
/// cannot be loaded, that read raises "游戏运行库无法加载: <reason>". Without the package
/// library nothing is registered.
void openRuntime(lua_State* L);

}  // namespace kel
