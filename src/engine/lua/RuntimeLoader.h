// The global table `kel`, whose 2D runtime (libkel2d, with SDL and its libraries) loads on first use.
#pragma once

struct lua_State;

namespace kel {

/// File name of the 2D runtime library, found beside libkel.
inline constexpr const char* kRuntimeFileName = "libkel2d.so";
/// The function the runtime library exports: fills the table at `index` with the
/// runtime's sub-tables and functions.
inline constexpr const char* kRuntimeOpenName = "KelRuntime_open";
using RuntimeOpen = void (*)(lua_State* L, int index);

/// Registers the global table `kel`. Nothing of SDL is loaded until a script first reads a
/// field of it; then the runtime library is loaded and fills the table. When it cannot be
/// loaded, that read raises "游戏运行库无法加载: <reason>".
void openRuntime(lua_State* L);

}  // namespace kel
