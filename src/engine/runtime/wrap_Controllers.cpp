// kel.controller.
#include "runtime/Binding.h"

namespace kel {

namespace {

// Parameters carry the names the standard library's commands give them (see Args). A
// number that names no controller, button or axis (NaN included) reads as none.
int whole(const Args& args, int index, const char* parameter) {
    // Any value from 1 to 1024 becomes an int with its fraction dropped, and anything else becomes
    // 0, which names nothing: 2.7 reads as 2, while 0.5, 1025 and NaN (which fails both
    // comparisons) all read as 0.
    const lua_Number value = args.number(index, parameter);
    return value >= 1 && value <= 1024 ? static_cast<int>(value) : 0;
}

int w_count(lua_State* L) {
    lua_pushinteger(L, runtimeOf(L).controllers.count());
    return 1;
}

int w_name(lua_State* L) {
    // The slot number goes through `whole`, so a number out of range still yields a name lookup
    // for slot 0 rather than an error here.
    const std::string name = runtimeOf(L).controllers.name(whole(Args(L, "手柄名称"), 1, "序号"));
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int w_down(lua_State* L) {
    const Args args(L, "手柄按住");
    lua_pushboolean(L, runtimeOf(L).controllers.down(whole(args, 1, "序号"), whole(args, 2, "按钮")));
    return 1;
}

int w_pressed(lua_State* L) {
    const Args args(L, "手柄按下");
    lua_pushboolean(L, runtimeOf(L).controllers.pressed(whole(args, 1, "序号"), whole(args, 2, "按钮")));
    return 1;
}

int w_axis(lua_State* L) {
    const Args args(L, "手柄摇杆");
    lua_pushnumber(L, runtimeOf(L).controllers.axis(whole(args, 1, "序号"), whole(args, 2, "轴")));
    return 1;
}

int w_rumble(lua_State* L) {
    const Args args(L, "手柄震动");
    const int slot = whole(args, 1, "序号");
    // Strength and duration must be finite numbers; only the slot is folded to 0 when out of
    // range.
    const double strength = args.finite(2, "强度");
    const double ms = args.finite(3, "毫秒");
    lua_pushboolean(L, runtimeOf(L).controllers.rumble(slot, strength, ms));
    return 1;
}

}  // namespace

void openControllers(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"count", w_count}, {"name", w_name},   {"down", w_down},
        {"pressed", w_pressed}, {"axis", w_axis}, {"rumble", w_rumble},
        {nullptr, nullptr},
    };
    // Unlike kel.canvas, no count of upvalues is passed here; the table left on top is then stored
    // under "controller" in the table beneath it.
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "controller");
}

}  // namespace kel
