// Game controllers through SDL's game-controller layer: each connected one in a numbered slot.
#pragma once

#include <array>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace kel {

class Controllers {
public:
    /// SDL's buttons numbered from 1 (1 is A); games use these numbers.
    static constexpr int kButtons = 21;
    /// SDL's axes numbered from 1 (1 is the left stick's x).
    static constexpr int kAxes = 6;

    Controllers() = default;
    ~Controllers();
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    /// Starts SDL's game-controller layer once; the controllers already plugged in then arrive
    /// as events. Without it (SDL refuses) there are simply no controllers.
    void start();
    /// Starts a frame: forgets which buttons went down or up in the last one.
    void beginFrame();
    /// Takes a controller event (others are ignored): opens and closes controllers and
    /// follows their buttons. Returns the slot (from 1) the event was about, 0 for none.
    int handle(const SDL_Event& event);

    /// How many controllers are connected.
    int count() const;
    /// The name of the controller in `slot`, "" when the slot is empty.
    std::string name(int slot) const;
    bool down(int slot, int button) const;
    /// Whether `button` went down at least once since the last frame began.
    bool pressed(int slot, int button) const;
    /// The position of `axis` from -1 to 1 (triggers 0 to 1), 0 inside the dead zone and for
    /// an empty slot or unknown axis.
    double axis(int slot, int axis) const;
    /// Rumbles the controller in `slot` at `strength` (0 to 1) for `ms` milliseconds; false
    /// when the slot is empty or the controller cannot rumble.
    bool rumble(int slot, double strength, double ms);

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int id = -1;  // SDL's instance id
        std::array<bool, kButtons + 1> down{}, pressed{};
    };
    Pad* at(int slot);
    const Pad* at(int slot) const;
    int slotOf(int id) const;

    std::vector<Pad> pads_;  // slot n is pads_[n - 1]; an empty slot has no controller
    bool started_ = false;
};

}  // namespace kel
