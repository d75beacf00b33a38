// Keyboard, mouse and typed text.
#include "runtime/Input.h"

#include <SDL.h>

#include <utility>

namespace kel {

namespace {

// The left and right modifier keys and the key both of them stand for.
struct Pair {
    // `left` and `right` are the virtual keys of the two sides, and `either` is the key held while
    // at least one of them is down.
    int left, right, either;
};
// By virtualKey's numbering, 160/161 are the shift keys, 162/163 control and 164/165 alt. Their
// combined keys 16, 17 and 18 are set only by handle(), never returned by virtualKey.
constexpr Pair kModifierPairs[] = {{160, 161, 16}, {162, 163, 17}, {164, 165, 18}};

}  // namespace

// Letters give their upper-case ASCII code (SDLK_c gives 'C', 67), digits give '0' to '9', F1 to
// F12 give 112 to 123, and keypad 1 to 9 give 97 to 105. Keypad 0 is not in that run, so the
// switch gives it 96. Every result is below kKeys, so handle() may index the key arrays with it.
int Input::virtualKey(int key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 97 + (key - SDLK_KP_1);
    switch (key) {
    case SDLK_SPACE: return 32;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_TAB: return 9;
    case SDLK_BACKSPACE: return 8;
    case SDLK_LSHIFT: return 160;
    case SDLK_RSHIFT: return 161;
    case SDLK_LCTRL: return 162;
    case SDLK_RCTRL: return 163;
    case SDLK_LALT: return 164;
    case SDLK_RALT: return 165;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_HOME: return 36;
    case SDLK_END: return 35;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_PRINTSCREEN: return 44;
    case SDLK_LGUI: return 91;
    case SDLK_RGUI: return 92;
    case SDLK_APPLICATION: return 93;
    case SDLK_NUMLOCKCLEAR: return 144;
    case SDLK_SCROLLLOCK: return 145;
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    // 0 means no key: handle() drops the event, and valid() refuses 0 to the readers.
    default: return 0;
    }
}

// Only bytes below 0x20 and the byte 0x7F are dropped. The cast makes bytes from 0x80 up count as
// large rather than negative, so multi-byte UTF-8 characters pass whole.
std::string Input::printable(const char* text) {
    std::string kept;
    for (const char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F) kept += *c;
    return kept;
}

// Only the per-frame flags, wheel and text are cleared; held keys and buttons, the mouse position
// and the composition carry into the next frame.
void Input::beginFrame() {
    pressed_.fill(false);
    released_.fill(false);
    buttonPressed_.fill(false);
    buttonReleased_.fill(false);
    wheel_ = 0;
    text_.clear();
    typed_.clear();
    ++frame_;
}

// Calls beginFrame first, so the frame counter also moves on; unlike losing the focus, this marks
// nothing as released.
void Input::reset() {
    beginFrame();
    down_.fill(false);
    buttonDown_.fill(false);
    composition_.clear();
    compositionCaret_ = 0;
}

// Pressed or released is marked only on a change, so a repeated key-down while the key is held
// sets no pressed flag.
void Input::setKey(int key, bool isDown) {
    if (down_[key] != isDown) (isDown ? pressed_ : released_)[key] = true;
    down_[key] = isDown;
}

void Input::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int key = virtualKey(event.key.keysym.sym);
        if (!key) break;
        setKey(key, event.type == SDL_KEYDOWN);
        // Repeats do reach typed_, unlike pressed_; once kMostTyped entries are kept, further ones
        // in the frame are dropped.
        if (event.type == SDL_KEYDOWN && typed_.size() < kMostTyped) typed_.push_back({key, {}});
        // The combined key follows both sides: with both shifts down, letting go of the left one
        // keeps 16 down, as 161 still is.
        for (const Pair& pair : kModifierPairs)
            if (key == pair.left || key == pair.right) setKey(pair.either, down_[pair.left] || down_[pair.right]);
        break;
    }
    case SDL_MOUSEMOTION:
        mouseX_ = static_cast<float>(event.motion.x);
        mouseY_ = static_cast<float>(event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL numbers the middle button 2; games number it 3, after the right one.
        const int button = event.button.button == SDL_BUTTON_LEFT     ? 1
                           : event.button.button == SDL_BUTTON_RIGHT  ? 2
                           : event.button.button == SDL_BUTTON_MIDDLE ? 3
                                                                      : 0;
        mouseX_ = static_cast<float>(event.button.x);
        mouseY_ = static_cast<float>(event.button.y);
        if (!button) break;
        const bool isDown = event.type == SDL_MOUSEBUTTONDOWN;
        // Same change-only rule as setKey, so a repeated button-down marks no new press.
        if (buttonDown_[button] != isDown) (isDown ? buttonPressed_ : buttonReleased_)[button] = true;
        buttonDown_[button] = isDown;
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Steps add up over the frame. When SDL reports the direction flipped they are negated, so
        // one sign stands for one way of turning.
        const float steps = static_cast<float>(event.wheel.y);
        wheel_ += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps;
        break;
    }
    case SDL_TEXTINPUT:
    {
        // Text made only of control characters adds nothing to text_ and no entry to typed_.
        std::string text = printable(event.text.text);
        text_ += text;
        if (!text.empty() && typed_.size() < kMostTyped) typed_.push_back({0, std::move(text)});
        // Sent text ends the composition that produced it.
        composition_.clear();
        compositionCaret_ = 0;
        break;
    }
    case SDL_TEXTEDITING:
        // Each editing event replaces the whole composition and its caret.
        composition_ = event.edit.text;
        compositionCaret_ = event.edit.start;
        break;
    case SDL_WINDOWEVENT:
        // Keys let go while another window had the focus would otherwise stay held.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Starts at 1 because 0 is never a key. setKey marks each held key released, the
            // combined modifier keys included, since they are kept in down_ too.
            for (int key = 1; key < kKeys; ++key)
                if (down_[key]) setKey(key, false);
            for (int button = 1; button < kButtons; ++button)
                if (buttonDown_[button]) {
                    buttonDown_[button] = false;
                    buttonReleased_[button] = true;
                }
        }
        break;
    default:
        break;
    }
}

}  // namespace kel
