// kel.input.
#include <SDL.h>

#include <algorithm>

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

// An array of this frame's key-downs (key codes) and typed pieces of text (strings), in order.
int w_typed(lua_State* L) {
    const auto& typed = runtimeOf(L).input.typed();
    lua_createtable(L, static_cast<int>(typed.size()), 0);
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i].key)
            lua_pushinteger(L, typed[i].key);
        else
            lua_pushlstring(L, typed[i].text.data(), typed[i].text.size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int w_composition(lua_State* L) {
    const Input& input = runtimeOf(L).input;
    lua_pushlstring(L, input.composition().data(), input.composition().size());
    lua_pushinteger(L, input.compositionCaret());
    return 2;
}

// Typed text is asked for while a box has the focus: the input method shows its candidates
// beside the rectangle (in window pixels) that the box's caret stands in.
int w_startText(lua_State* L) {
    const Args args(L, "输入框:显示");
    // A box drawn far out of the window puts the rectangle at the edge of what SDL takes.
    auto place = [&](int index, const char* parameter) {
        return static_cast<int>(std::clamp(args.finite(index, parameter), -kDrawingReach, kDrawingReach));
    };
    SDL_Rect rectangle{place(1, "x"), place(2, "y"), place(3, "宽"), place(4, "高")};
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    SDL_SetTextInputRect(&rectangle);
    return 0;
}

int w_frame(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(runtimeOf(L).input.frame()));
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
        {"typed", w_typed},
        {"composition", w_composition},
        {"startText", w_startText},
        {"frame", w_frame},
        {nullptr, nullptr},
    };
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "input");
}

}  // namespace kel
