// SDL input events a test pushes from its script, as the user's keys, mouse and input method would send them.
#pragma once

#include <SDL.h>

#include "GameState.h"

namespace qmr::test {

/// key(sdlKeyCode, down, repeat): a key going down (a held key's repeat when `repeat`) or up.
inline int pushKey(lua_State* L) {
    SDL_Event event{};
    event.type = lua_toboolean(L, 2) ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = lua_toboolean(L, 2) ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = lua_toboolean(L, 3) ? 1 : 0;
    event.key.keysym.sym = static_cast<SDL_Keycode>(lua_tointeger(L, 1));
    SDL_PushEvent(&event);
    return 0;
}

/// mouse(x, y, sdlButton or 0, down, wheelSteps)
inline int pushMouse(lua_State* L) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = static_cast<Sint32>(lua_tointeger(L, 1));
    motion.motion.y = static_cast<Sint32>(lua_tointeger(L, 2));
    SDL_PushEvent(&motion);
    if (const int button = static_cast<int>(lua_tointeger(L, 3))) {
        SDL_Event press{};
        press.type = lua_toboolean(L, 4) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        press.button.button = static_cast<Uint8>(button);
        press.button.x = motion.motion.x;
        press.button.y = motion.motion.y;
        SDL_PushEvent(&press);
    }
    if (const int steps = static_cast<int>(lua_tointeger(L, 5))) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = steps;
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&wheel);
    }
    return 0;
}

/// typed(text): one text input event, as an input method sends a finished word.
inline int pushText(lua_State* L) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, lua_tostring(L, 1), sizeof event.text.text);
    SDL_PushEvent(&event);
    return 0;
}

/// composing(text, caret): what an input method is spelling, not yet sent ("" when it is cancelled).
inline int pushComposition(lua_State* L) {
    SDL_Event event{};
    event.type = SDL_TEXTEDITING;
    SDL_strlcpy(event.edit.text, lua_tostring(L, 1), sizeof event.edit.text);
    event.edit.start = static_cast<Sint32>(lua_tointeger(L, 2));
    SDL_PushEvent(&event);
    return 0;
}

/// Makes key, mouse, typed and composing globals of `game`.
inline void addInputEvents(GameState& game) {
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"key", pushKey}, {"mouse", pushMouse}, {"typed", pushText}, {"composing", pushComposition}};
    for (const auto& [name, function] : functions) {
        Kel_pushcfunction(game.L, function);
        Kel_setglobal(game.L, name);
    }
}

/// Runs `frames` as Lua source: a table of functions, one per frame, each may record in `seen`
/// (its entries joined by " " are the result). The loop runs unpaced in a window `width` x `height`.
inline std::string playFrames(GameState& game, const std::string& frames, int width = 100, int height = 100) {
    addInputEvents(game);
    return game.run("local frames = " + frames +
                    "\nseen = {} local n = 0 "
                    "function 更新游戏() n = n + 1 frames[n]() return n == #frames end "
                    "kel.window.open('input', " + std::to_string(width) + ", " + std::to_string(height) +
                    ") kel.run(0) return table.concat(seen, ' ')");
}

}  // namespace qmr::test
