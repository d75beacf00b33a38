// kel.time.
#include "runtime/Binding.h"

namespace kel {

namespace {

int w_ms(lua_State* L) {
    lua_pushnumber(L, runtimeOf(L).time.ms());
    return 1;
}

int w_frameTime(lua_State* L) {
    lua_pushnumber(L, runtimeOf(L).time.frameTime());
    return 1;
}

int w_fps(lua_State* L) {
    lua_pushinteger(L, runtimeOf(L).time.fps());
    return 1;
}

int w_sleep(lua_State* L) {
    Time::sleep(Args(L, "延时").number(1, "毫秒"));
    return 0;
}

}  // namespace

void openTime(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"ms", w_ms},
        {"frameTime", w_frameTime},
        {"fps", w_fps},
        {"sleep", w_sleep},
        {nullptr, nullptr},
    };
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "time");
}

}  // namespace kel
