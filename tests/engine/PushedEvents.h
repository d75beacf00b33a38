// SDL events a test script sends to the game, and a virtual game controller it plugs in.
#pragma once

#include <SDL.h>
#include <lua.hpp>

#include <string_view>
#include <utility>

#include "kel.h"

namespace qmr::test {

/// The newest window there is: the game's.
inline Uint32 gameWindowId() {
    for (Uint32 id = 1000; id > 0; --id)
        if (SDL_GetWindowFromID(id)) return id;
    return 0;
}

/// send(kind, ...) pushes one SDL event:
///   send('key', sdlKey, down, repeat)          send('text', text)
///   send('button', sdlButton, down, x, y, clicks)
///   send('motion', x, y, dx, dy)               send('wheel', dx, dy)
///   send('window', SDL_WINDOWEVENT_…, data1, data2)   send('quit')
inline int sendEvent(lua_State* L) {
    const std::string_view kind = lua_tostring(L, 1);
    auto integer = [L](int index) { return static_cast<Sint32>(lua_tointeger(L, index)); };
    SDL_Event event{};
    if (kind == "key") {
        const bool down = lua_toboolean(L, 3);
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = integer(2);
        event.key.repeat = lua_toboolean(L, 4) ? 1 : 0;
    } else if (kind == "text") {
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, lua_tostring(L, 2), sizeof event.text.text);
    } else if (kind == "button") {
        event.type = lua_toboolean(L, 3) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = static_cast<Uint8>(integer(2));
        event.button.x = integer(4);
        event.button.y = integer(5);
        event.button.clicks = static_cast<Uint8>(integer(6));
    } else if (kind == "motion") {
        event.type = SDL_MOUSEMOTION;
        event.motion.x = integer(2);
        event.motion.y = integer(3);
        event.motion.xrel = integer(4);
        event.motion.yrel = integer(5);
    } else if (kind == "wheel") {
        event.type = SDL_MOUSEWHEEL;
        event.wheel.x = integer(2);
        event.wheel.y = integer(3);
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    } else if (kind == "window") {
        event.type = SDL_WINDOWEVENT;
        event.window.event = static_cast<Uint8>(integer(2));
        event.window.windowID = gameWindowId();
        event.window.data1 = integer(3);
        event.window.data2 = integer(4);
    } else if (kind == "quit") {
        event.type = SDL_QUIT;
    } else {
        return luaL_error(L, "unknown event kind");
    }
    SDL_PushEvent(&event);
    return 0;
}

/// A virtual joystick laid out as a game controller, which a script drives through the
/// globals padAttach(), padButton(sdlButton, down), padAxis(sdlAxis, value) and padDetach();
/// unplugged at the end of the scope. Joystick events reach the game while its (offscreen)
/// window has no focus.
class VirtualPad {
public:
    explicit VirtualPad(lua_State* L) {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        const std::pair<const char*, lua_CFunction> functions[] = {
            {"padAttach", attach}, {"padButton", button}, {"padAxis", axis}, {"padDetach", detach}};
        for (const auto& [name, function] : functions) {
            Kel_pushcfunction(L, function);
            Kel_setglobal(L, name);
        }
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

private:
    static inline SDL_Joystick* joystick = nullptr;

    static int attach(lua_State* L) {
        // The game's window has started SDL's controller layer, and with it the joysticks.
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index < 0) return luaL_error(L, "no virtual joystick: %s", SDL_GetError());
        joystick = SDL_JoystickOpen(index);
        if (!joystick) return luaL_error(L, "cannot open the virtual joystick: %s", SDL_GetError());
        return 0;
    }
    static int button(lua_State* L) {
        SDL_JoystickSetVirtualButton(joystick, static_cast<int>(lua_tointeger(L, 1)), lua_toboolean(L, 2) ? 1 : 0);
        return 0;
    }
    static int axis(lua_State* L) {
        SDL_JoystickSetVirtualAxis(joystick, static_cast<int>(lua_tointeger(L, 1)),
                                   static_cast<Sint16>(lua_tointeger(L, 2)));
        return 0;
    }
    static int detach(lua_State*) {
        unplug();
        return 0;
    }
    static void unplug() {
        if (!joystick) return;
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    }
};

/// Gives the state `L` the function send (see sendEvent).
inline void addEventSender(lua_State* L) {
    Kel_pushcfunction(L, sendEvent);
    Kel_setglobal(L, "send");
}

}  // namespace qmr::test
