// The game's event functions, called with what happened since the last frame.
#include "runtime/Binding.h"

namespace kel {

void deliverEvents(lua_State* L, Runtime& runtime) {
    runtime.events.delivered();
    // The game's functions cannot change the list: only a new frame, which they cannot start
    // inside the game loop, does.
    for (const GameEvent& event : runtime.events.list()) {
        lua_getfield(L, LUA_GLOBALSINDEX, event.function);
        if (lua_type(L, -1) != LUA_TFUNCTION) {
            lua_pop(L, 1);
            if (event.close) return;  // nobody objects: the window closes
            continue;
        }
        for (int n = 0; n < event.numbers; ++n) lua_pushnumber(L, event.number[n]);
        int arguments = event.numbers;
        if (event.extra == GameEvent::Extra::Flag) {
            lua_pushboolean(L, event.flag);
            ++arguments;
        } else if (event.extra == GameEvent::Extra::Text) {
            lua_pushlstring(L, event.text.data(), event.text.size());
            ++arguments;
        }
        lua_call(L, arguments, event.close ? 1 : 0);
        if (event.close) {
            const bool keepOpen = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            runtime.closeRequested = !keepOpen;
            if (!keepOpen) return;
        }
        // A function that closed the window ends the frame's events with it.
        if (!runtime.window.isOpen()) return;
    }
}

}  // namespace kel
