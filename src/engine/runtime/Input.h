// Keyboard, mouse and typed text as the game sees them in one frame.
#pragma once

#include <array>
#include <string>
#include <vector>

union SDL_Event;

namespace kel {

class Input {
public:
    static constexpr int kKeys = 256;
    static constexpr int kButtons = 4;

    /// Starts a frame: forgets what was pressed, released, scrolled and typed in the last one.
    void beginFrame();
    /// Takes one SDL event into the frame's state.
    void handle(const SDL_Event& event);
    /// Forgets everything held, as when the window goes away.
    void reset();

    bool down(int key) const { return valid(key) && down_[key]; }
    bool pressed(int key) const { return valid(key) && pressed_[key]; }
    bool released(int key) const { return valid(key) && released_[key]; }
    float mouseX() const { return mouseX_; }
    float mouseY() const { return mouseY_; }
    /// Buttons: 1 left, 2 right, 3 middle.
    bool mouseDown(int button) const { return validButton(button) && buttonDown_[button]; }
    bool mousePressed(int button) const { return validButton(button) && buttonPressed_[button]; }
    bool mouseReleased(int button) const { return validButton(button) && buttonReleased_[button]; }
    float wheel() const { return wheel_; }
    /// The text typed this frame; control characters (Backspace, Enter, Tab...) arrive as keys only.
    const std::string& text() const { return text_; }
    /// One thing typed: a key going down (repeats included), or a piece of text when `key` is 0.
    struct Typed {
        int key = 0;
        std::string text;
    };
    /// This frame's key-downs and typed text in the order they came (at most kMostTyped of them),
    /// so that editing keys and text interleave as the user typed them.
    const std::vector<Typed>& typed() const { return typed_; }
    static constexpr std::size_t kMostTyped = 4096;
    /// What an input method is composing and not yet sent (pinyin being typed), kept across
    /// frames until it is sent or cancelled; the caret's place in it in characters.
    const std::string& composition() const { return composition_; }
    int compositionCaret() const { return compositionCaret_; }
    /// Counts the frames begun, so that what reads the frame's input once can tell a new frame.
    long frame() const { return frame_; }

    /// `text` without control characters: some systems send Backspace, Enter or Tab as text
    /// too, and they are keys.
    static std::string printable(const char* text);

    /// The Windows virtual-key number of an SDL key code, 0 for keys without one.
    static int virtualKey(int sdlKey);

private:
    static bool valid(int key) { return key > 0 && key < kKeys; }
    static bool validButton(int button) { return button > 0 && button < kButtons; }
    void setKey(int key, bool isDown);

    std::array<bool, kKeys> down_{}, pressed_{}, released_{};
    std::array<bool, kButtons> buttonDown_{}, buttonPressed_{}, buttonReleased_{};
    float mouseX_ = 0, mouseY_ = 0, wheel_ = 0;
    std::string text_;
    std::vector<Typed> typed_;
    std::string composition_;
    int compositionCaret_ = 0;
    long frame_ = 0;
};

}  // namespace kel
