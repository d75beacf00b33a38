// The output module's Lua functions.
#include "output/wrap_Output.h"

#include <lua.hpp>

#include <string>

#include "output/Output.h"
#include "shared/OutputLine.h"

namespace kel::output {
namespace {

/// print(...): one output line of the values, tab-separated (a value with line
/// breaks gives a line for each).
int w_print(lua_State* L) {
    std::string buffer;
    write(L, printLine(L, lua_gettop(L), buffer), qmr::kOutputDebug);
    return 0;
}

const luaL_Reg functions[] = {
    {"print", w_print},
    {nullptr, nullptr},
};

}  // namespace

void open(lua_State* L) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_register(L, nullptr, functions);
    lua_pop(L, 1);
}

}  // namespace kel::output
