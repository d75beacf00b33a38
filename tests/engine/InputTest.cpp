// kel.input: SDL events pushed by the test reach the script in the next frame.
#include <vector>

#include "InputEvents.h"

namespace qmr::test {
namespace {

// The script sees an event one frame after pushing it. Each frame records into seen and then
// pushes the events for the next frame. Key code 65 is what SDLK_a becomes in kel.input. The
// second down on a key already held carries no repeat flag, yet it still is no new press.
TEST(Input, KeysAreHeldPressedAndReleasedFrameByFrame) {
    GameState game;
    const std::string a = std::to_string(SDLK_a);
    // Frame 4 checks that a key let go is released and not down. The last frame checks that
    // pressed lasts only one frame. It also checks that unmapped or out-of-range numbers (0, 300,
    // -1) read as not down rather than raising an error.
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

// Each SDL keycode must come out under its virtual key number. Several keycodes share one number:
// both Enter keys give 13, and each left/right modifier pair gives one number.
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
    // Each key gets its own GameState, so no key held from an earlier case can hide a press.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.virtualKey);
        GameState game;
        const std::string sdl = std::to_string(k.sdl), vk = std::to_string(k.virtualKey);
        // The key goes down in frame 1 and is seen pressed in frame 2. It is let go there and seen
        // released in frame 3.
        EXPECT_EQ(playFrames(game, "{function() key(" + sdl + ", true) end,"
                                   "function() seen[1] = tostring(kel.input.pressed(" + vk + ")) key(" + sdl +
                                       ", false) end,"
                                   "function() seen[2] = tostring(kel.input.released(" + vk + ")) end}"),
                  "true true");
    }
}

// Shift (16) stays down while either shift key is held. It is released only when the last one goes
// up.
TEST(Input, EitherShiftKeyHoldsShift) {
    GameState game;
    const std::string left = std::to_string(SDLK_LSHIFT), right = std::to_string(SDLK_RSHIFT);
    // After the left key goes up in frame 2, frame 3 still sees shift down and not released.
    EXPECT_EQ(playFrames(game, "{function() key(" + left + ", true) key(" + right + ", true) end,"
                               "function() key(" + left + ", false) end,"
                               "function() seen[1] = tostring(kel.input.down(16)) .. tostring(kel.input.released(16)) "
                               "  key(" + right + ", false) end,"
                               "function() seen[2] = tostring(kel.input.down(16)) .. tostring(kel.input.released(16)) end}"),
              "truefalse falsetrue");
}

// The position is that of the last motion event, so (30, 40) is overwritten by (31, 41). SDL's
// left, right and middle buttons (1, 3, 2) come out as mouse buttons 1, 2 and 3. Wheel steps
// within a frame are summed: 2 + (-3) = -1. The wheel is 0 again in a frame with no wheel event.
TEST(Input, MousePositionButtonsAndWheel) {
    GameState game;
    const std::string left = std::to_string(SDL_BUTTON_LEFT), middle = std::to_string(SDL_BUTTON_MIDDLE),
                      right = std::to_string(SDL_BUTTON_RIGHT);
    // Each mouse() call pushes a motion event first, then a button event if the button is not 0,
    // then a wheel event if the steps are not 0.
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

// With no kel.run, events are read only at kel.graphics.present(). The key pushed before the first
// present is not yet down. After it, the key is pressed. After the second present, it is no longer
// pressed but still down.
TEST(Input, AGameWithItsOwnLoopGetsInputAtEachPresent) {
    GameState game;
    addInputEvents(game);
    const std::string a = std::to_string(SDLK_a);
    EXPECT_EQ(game.run("kel.window.open('own loop', 50, 50) key(" + a + ", true) "
                       "local before = kel.input.down(65) kel.graphics.present() "
                       "local during = kel.input.pressed(65) kel.graphics.present() "
                       "return before, during, kel.input.pressed(65), kel.input.down(65)"),
              "false true false true");
}

// Text from all typed events in one frame is joined in arrival order. It is empty in the following
// frame.
TEST(Input, TypedTextArrivesOnceInItsFrame) {
    GameState game;
    EXPECT_EQ(playFrames(game, "{function() typed('你好') typed('a') end,"
                               "function() seen[1] = kel.input.text() end,"
                               "function() seen[2] = '[' .. kel.input.text() .. ']' end}"),
              "你好a []");
}

// The frames are wrapped in a function called at once. It defines the global order() and returns
// the table, because playFrames puts the source after "local frames = ".
TEST(Input, ControlCharactersAreKeysAndCompositionLastsUntilSent) {
    GameState game;
    const std::string backspace = std::to_string(SDLK_BACKSPACE);
    // order() lists kel.input.typed() as text. The string typed in frame 1 holds backspace,
    // carriage return, tab and DEL between a and b. text() keeps only "ab", and the composition
    // reads back as "ni" with caret 1. In frame 5, typed() gives x,8,8,y,8: both repeats count as
    // typed keys, but pressed(8) is true only for the first down. In frame 6, a repeat alone gives
    // 8 with pressed false.
    EXPECT_EQ(playFrames(game, "(function() function order() local t = {} for i, v in ipairs(kel.input.typed()) do "
                               "  t[i] = tostring(v) end return table.concat(t, ',') end "
                               "return {function() typed('a\\b\\r\\t\\127b') composing('ni', 1) end,"
                               "function() local c, k = kel.input.composition() seen[1] = '[' .. kel.input.text() .. ']' "
                               "  seen[2] = c .. k end,"
                               // The word being spelled stays until the input method sends it.
                               "function() seen[3] = (kel.input.composition()) typed('你') end,"
                               "function() seen[4] = kel.input.text() .. '[' .. kel.input.composition() .. ']' "
                               // A held key's repeats are typed keys, though it was pressed once; text and
                               // keys keep the order they came in.
                               "  typed('x') key(" + backspace + ", true) key(" + backspace + ", true, true) typed('y') key(" +
                                   backspace + ", true, true) end,"
                               "function() seen[5] = order() .. tostring(kel.input.pressed(8)) "
                               "  key(" + backspace + ", true, true) end,"
                               "function() seen[6] = order() .. tostring(kel.input.pressed(8)) end,"
                               "function() seen[7] = '[' .. order() .. ']' end} end)()"),
              "[ab] ni1 ni 你[] x,8,8,y,8true 8false []");
}

}  // namespace
}  // namespace qmr::test
