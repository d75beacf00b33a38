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
    const Args args(L, "延时");
    // Only finiteness and the upper bound are checked here; a negative value is passed straight to
    // Time::sleep.
    const double milliseconds = args.finite(1, "毫秒数");
    // Any value above Time::kLongestSleep is refused with a message that names the limit and the
    // value given.
    if (milliseconds > Time::kLongestSleep)
        args.refuse(1, "毫秒数",
                    "应不超过 " + numberText(Time::kLongestSleep) + "（一天），实际是 " + numberText(milliseconds));
    runtimeOf(L).time.sleep(milliseconds);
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
