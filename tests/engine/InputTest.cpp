// kel.input: SDL events pushed by the test reach the script in the next frame.
#include <SDL.h>

#include <vector>

#include "GameState.h"

namespace qmr::test {
namespace {

/// key(sdlKeyCode, down)
int pushKey(lua_State* L) {
    SDL_Event event{};
    event.type = lua_toboolean(L, 2) ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = lua_toboolean(L, 2) ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = static_cast<SDL_Keycode>(lua_tointeger(L, 1));
    SDL_PushEvent(&event);
    return 0;
}

/// mouse(x, y, sdlButton or 0, down, wheelSteps)
int pushMouse(lua_State* L) {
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
int pushText(lua_State* L) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, lua_tostring(L, 1), sizeof event.text.text);
    SDL_PushEvent(&event);
    return 0;
}

/// Runs `frames` as Lua source: a table of functions, one per frame, each may record in `seen`.
std::string playFrames(GameState& game, const std::string& frames) {
    Kel_pushcfunction(game.L, pushKey);
    Kel_setglobal(game.L, "key");
    Kel_pushcfunction(game.L, pushMouse);
    Kel_setglobal(game.L, "mouse");
    Kel_pushcfunction(game.L, pushText);
    Kel_setglobal(game.L, "typed");
    return game.run("local frames = " + frames +
                    "\nseen = {} local n = 0 "
                    "function 更新游戏() n = n + 1 frames[n]() return n == #frames end "
                    "kel.window.open('input', 100, 100) kel.run(0) return table.concat(seen, ' ')");
}

TEST(Input, KeysAreHeldPressedAndReleasedFrameByFrame) {
    GameState game;
    const std::string a = std::to_string(SDLK_a);
    EXPECT_EQ(playFrames(game, "{"
                               "function() key(" + a + ", true) end,"
                               "function() seen[1] = tostring(kel.input.down(65)) .. tostring(kel.input.pressed(65)) .. "
                               "  tostring(kel.input.released(65)) key(" + a + ", true) end,"
                               // A held key's repeats are no new presses.
                               "function() seen[2] = tostring(kel.input.down(65)) .. tostring(kel.input.pressed(65)) "
                               "  key(" + a + ", false) end,"
                               "function() seen[3] = tostring(kel.input.down(65)) .. tostring(kel.input.released(65)) "
                               "  key(" + a + ", true) key(" + a + ", false) end,"
                               // Down and up within one frame: pressed and released, not held.
                               "function() seen[4] = tostring(kel.input.down(65)) .. tostring(kel.input.pressed(65)) .. "
                               "  tostring(kel.input.released(65)) end,"
                               "function() seen[5] = tostring(kel.input.pressed(65)) .. tostring(kel.input.down(0)) .. "
                               "  tostring(kel.input.down(300)) .. tostring(kel.input.down(-1)) end}"),
              "truetruefalse truefalse falsetrue falsetruetrue falsefalsefalsefalse");
}

TEST(Input, SdlKeysBecomeVirtualKeyNumbers) {
    const struct {
        SDL_Keycode sdl;
        int virtualKey;
    } keys[] = {{SDLK_a, 65},      {SDLK_z, 90},      {SDLK_0, 48},       {SDLK_9, 57},       {SDLK_SPACE, 32},
                {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27}, {SDLK_TAB, 9},       {SDLK_BACKSPACE, 8},
                {SDLK_LSHIFT, 16}, {SDLK_RSHIFT, 16}, {SDLK_LCTRL, 17},   {SDLK_RCTRL, 17},   {SDLK_LALT, 18},
                {SDLK_RALT, 18},   {SDLK_LEFT, 37},   {SDLK_UP, 38},      {SDLK_RIGHT, 39},   {SDLK_DOWN, 40},
                {SDLK_F1, 112},    {SDLK_F12, 123},   {SDLK_INSERT, 45},  {SDLK_DELETE, 46},  {SDLK_HOME, 36},
                {SDLK_END, 35},    {SDLK_PAGEUP, 33}, {SDLK_PAGEDOWN, 34}, {SDLK_KP_0, 96},   {SDLK_KP_5, 101},
                {SDLK_KP_9, 105}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.virtualKey);
        GameState game;
        const std::string sdl = std::to_string(k.sdl), vk = std::to_string(k.virtualKey);
        EXPECT_EQ(playFrames(game, "{function() key(" + sdl + ", true) end,"
                                   "function() seen[1] = tostring(kel.input.pressed(" + vk + ")) key(" + sdl +
                                       ", false) end,"
                                   "function() seen[2] = tostring(kel.input.released(" + vk + ")) end}"),
                  "true true");
    }
}

TEST(Input, EitherShiftKeyHoldsShift) {
    GameState game;
    const std::string left = std::to_string(SDLK_LSHIFT), right = std::to_string(SDLK_RSHIFT);
    EXPECT_EQ(playFrames(game, "{function() key(" + left + ", true) key(" + right + ", true) end,"
                               "function() key(" + left + ", false) end,"
                               "function() seen[1] = tostring(kel.input.down(16)) .. tostring(kel.input.released(16)) "
                               "  key(" + right + ", false) end,"
                               "function() seen[2] = tostring(kel.input.down(16)) .. tostring(kel.input.released(16)) end}"),
              "truefalse falsetrue");
}

TEST(Input, MousePositionButtonsAndWheel) {
    GameState game;
    const std::string left = std::to_string(SDL_BUTTON_LEFT), middle = std::to_string(SDL_BUTTON_MIDDLE),
                      right = std::to_string(SDL_BUTTON_RIGHT);
    EXPECT_EQ(playFrames(game, "{function() mouse(30, 40, " + left + ", true, 2) mouse(31, 41, " + right + ", true, -3) end,"
                               "function() local x, y = kel.input.mouse() seen[1] = x .. ',' .. y "
                               "  seen[2] = tostring(kel.input.mouseDown(1)) .. tostring(kel.input.mousePressed(1)) .. "
                               "    tostring(kel.input.mouseDown(2)) .. tostring(kel.input.mouseDown(3)) "
                               "  seen[3] = kel.input.wheel() "
                               "  mouse(50, 60, " + left + ", false, 0) mouse(50, 60, " + middle + ", true, 0) end,"
                               "function() seen[4] = tostring(kel.input.mouseDown(1)) .. tostring(kel.input.mouseReleased(1)) .. "
                               "    tostring(kel.input.mousePressed(3)) .. tostring(kel.input.mouseDown(9)) "
                               "  seen[5] = kel.input.wheel() end}"),
              "31,41 truetruetruefalse -1 falsetruetruefalse 0");
}

TEST(Input, TypedTextArrivesOnceInItsFrame) {
    GameState game;
    EXPECT_EQ(playFrames(game, "{function() typed('你好') typed('a') end,"
                               "function() seen[1] = kel.input.text() end,"
                               "function() seen[2] = '[' .. kel.input.text() .. ']' end}"),
              "你好a []");
}

}  // namespace
}  // namespace qmr::test
