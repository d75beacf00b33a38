// kel.input.
#include "runtime/Binding.h"

namespace kel {

namespace {

// Parameters carry the names the standard library's commands give them (see Args).
int key(lua_State* L, const char* command) {
    const lua_Number value = Args(L, command).number(1, "键码");
    return value >= 0 && value < Input::kKeys ? static_cast<int>(value) : 0;
}

int button(lua_State* L, const char* command) {
    const lua_Number value = Args(L, command).number(1, "按钮");
    return value >= 0 && value < Input::kButtons ? static_cast<int>(value) : 0;
}

int w_down(lua_State* L) {
    lua_pushboolean(L, runtimeOf(L).input.down(key(L, "键是否按住")));
    return 1;
}

int w_pressed(lua_State* L) {
    lua_pushboolean(L, runtimeOf(L).input.pressed(key(L, "键是否按下")));
    return 1;
}

int w_released(lua_State* L) {
    lua_pushboolean(L, runtimeOf(L).input.released(key(L, "键是否放开")));
    return 1;
}

int w_mouse(lua_State* L) {
    const Input& input = runtimeOf(L).input;
    lua_pushnumber(L, input.mouseX());
    lua_pushnumber(L, input.mouseY());
    return 2;
}

int w_mouseDown(lua_State* L) {
    lua_pushboolean(L, runtimeOf(L).input.mouseDown(button(L, "鼠标是否按住")));
    return 1;
}

int w_mousePressed(lua_State* L) {
    lua_pushboolean(L, runtimeOf(L).input.mousePressed(button(L, "鼠标是否按下")));
    return 1;
}

int w_mouseReleased(lua_State* L) {
    lua_pushboolean(L, runtimeOf(L).input.mouseReleased(button(L, "鼠标是否放开")));
    return 1;
}

int w_wheel(lua_State* L) {
    lua_pushnumber(L, runtimeOf(L).input.wheel());
    return 1;
}

int w_text(lua_State* L) {
    const std::string& text = runtimeOf(L).input.text();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

}  // namespace

void openInput(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"down", w_down},
        {"pressed", w_pressed},
        {"released", w_released},
        {"mouse", w_mouse},
        {"mouseDown", w_mouseDown},
        {"mousePressed", w_mousePressed},
        {"mouseReleased", w_mouseReleased},
        {"wheel", w_wheel},
        {"text", w_text},
        {nullptr, nullptr},
    };
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "input");
}

}  // namespace kel
