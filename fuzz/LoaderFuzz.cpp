// libFuzzer target: the engine's script loader takes any bytes without crashing and
// never loads a precompiled chunk, however it is made.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lua/DialectLoaders.h"

namespace {

lua_State* freshState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    kel::installDialectLoaders(L);
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* L = freshState();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // As it is: a script (loaded or refused with a message), never a crash.
    if (kel::loadDialectBuffer(L, input, "=fuzz") != 0 && !lua_isstring(L, -1)) std::abort();
    lua_settop(L, 0);
    // Behind a bytecode header it must be refused, whatever follows.
    const std::string chunk = std::string("\x1bLJ\x02", 4) + std::string(input);
    if (kel::loadDialectBuffer(L, chunk, "=fuzz") == 0) std::abort();
    lua_settop(L, 0);
    return 0;
}
