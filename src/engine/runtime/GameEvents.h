// What happened since the last frame, in order, as the game's event functions receive it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

union SDL_Event;

namespace kel {

/// One call of a game's event function: its name and its arguments (the numbers, then the
/// flag or the text when it takes one).
struct GameEvent {
    enum class Extra { None, Flag, Text };
    const char* function = nullptr;
    int numbers = 0;
    double number[4]{};
    Extra extra = Extra::None;
    bool flag = false;
    std::string text;
    /// The user asks to close the window: the function may keep it open by returning true.
    bool close = false;
};

class GameEvents {
public:
    /// Starts a frame: forgets the last frame's events once the game received them. Events no
    /// game loop received (a game draws frames of its own before it starts one) are stale, all
    /// but a controller's connection, which the loop that begins later still hears of.
    void beginFrame();
    /// Notes that the game's functions receive this frame's events.
    void delivered() { delivered_ = true; }
    /// Notes `event` when a game function receives it. `slot` is the controller (from 1) it
    /// concerns, as Controllers::handle says, 0 for none.
    void take(const SDL_Event& event, int slot);
    /// Notes that the user asks to close the game window.
    void takeClose();
    const std::vector<GameEvent>& list() const { return events_; }

private:
    GameEvent& add(const char* function, std::initializer_list<double> numbers);

    std::vector<GameEvent> events_;
    bool delivered_ = true;
};

}  // namespace kel
