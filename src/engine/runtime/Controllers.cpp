// Game controllers.
#include "runtime/Controllers.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace kel {

// The game numbers buttons and axes as SDL's enum values plus 1, so these counts must equal SDL's
// or validButton and axis() would accept numbers SDL has no button or axis for.
static_assert(Controllers::kButtons == SDL_CONTROLLER_BUTTON_MAX && Controllers::kAxes == SDL_CONTROLLER_AXIS_MAX);

namespace {

// How far a stick or trigger must move before it counts: worn sticks rest a little off centre.
constexpr double kStickDeadZone = 8000.0 / 32767.0;
// Both dead zones are fractions of the 0-to-1 scale that axis() works in after dividing SDL's raw
// value by 32767.
constexpr double kTriggerDeadZone = 30.0 / 255.0;

// Buttons run from 1 to kButtons; index 0 of a Pad's arrays is never used, which is why they hold
// kButtons + 1 entries.
bool validButton(int button) { return button >= 1 && button <= Controllers::kButtons; }

}  // namespace

// Closes each controller still open, and quits the subsystem only when start() actually
// initialised it, so a refused init is not followed by a quit.
Controllers::~Controllers() {
    for (Pad& pad : pads_)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Controllers::start() {
    if (started_) return;
    // A failed init leaves started_ false, so a later start() tries again.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void Controllers::beginFrame() {
    // Only pressed is reset: down carries over, since a held button stays down until its up event
    // arrives.
    for (Pad& pad : pads_) pad.pressed.fill(false);
}

Controllers::Pad* Controllers::at(int slot) {
    // Slot 0, a slot past the end and an empty slot between open ones all give null.
    return slot >= 1 && slot <= static_cast<int>(pads_.size()) && pads_[slot - 1].controller ? &pads_[slot - 1]
                                                                                              : nullptr;
}

// The non-const at() only reads pads_, so casting away const here changes nothing.
const Controllers::Pad* Controllers::at(int slot) const { return const_cast<Controllers*>(this)->at(slot); }

// Matches SDL's instance id against open pads only; the slot is from 1, so 0 can mean "none" and
// the result works as a truth value.
int Controllers::slotOf(int id) const {
    for (std::size_t i = 0; i < pads_.size(); ++i)
        if (pads_[i].controller && pads_[i].id == id) return static_cast<int>(i) + 1;
    return 0;
}

int Controllers::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // For an added event `which` is a device index, not an instance id, so it is turned into
        // one before looking for an open pad.
        if (slotOf(SDL_JoystickGetDeviceInstanceID(event.cdevice.which))) return 0;  // already open
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        if (!controller) return 0;
        // A controller plugged in takes the lowest free slot: the others keep theirs.
        auto free = std::find_if(pads_.begin(), pads_.end(), [](const Pad& pad) { return !pad.controller; });
        // No free slot: a new one is appended at the end.
        if (free == pads_.end()) free = pads_.insert(pads_.end(), Pad{});
        *free = Pad{};
        free->controller = controller;
        // The instance id is what removed and button events carry in `which`, so slotOf can find
        // this pad later.
        free->id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // The slot is the pad's offset plus 1: the third pad is slot 3.
        return static_cast<int>(free - pads_.begin()) + 1;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        // For a removed event `which` is already the instance id.
        const int slot = slotOf(event.cdevice.which);
        if (!slot) return 0;
        SDL_GameControllerClose(pads_[slot - 1].controller);
        // The loop after this drops trailing empty pads, so pads_ never ends in an empty slot,
        // while an empty slot between open ones stays so that the others keep their numbers.
        pads_[slot - 1] = Pad{};
        while (!pads_.empty() && !pads_.back().controller) pads_.pop_back();
        return slot;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const int slot = slotOf(event.cbutton.which);
        // SDL numbers buttons from 0, the game from 1: SDL's button 0 becomes 1.
        const int button = event.cbutton.button + 1;
        if (!slot || !validButton(button)) return 0;
        Pad& pad = pads_[slot - 1];
        const bool isDown = event.type == SDL_CONTROLLERBUTTONDOWN;
        // pressed is set only on a change from up to down, and stays true until beginFrame even if
        // the button comes up again in the same frame.
        if (isDown && !pad.down[button]) pad.pressed[button] = true;
        pad.down[button] = isDown;
        return slot;
    }
    default:
        return 0;
    }
}

int Controllers::count() const {
    // Counts open controllers rather than pads_.size(), because empty slots can sit between open
    // ones.
    return static_cast<int>(std::count_if(pads_.begin(), pads_.end(), [](const Pad& pad) { return pad.controller; }));
}

std::string Controllers::name(int slot) const {
    const Pad* pad = at(slot);
    const char* name = pad ? SDL_GameControllerName(pad->controller) : nullptr;
    return name ? name : "";
}

bool Controllers::down(int slot, int button) const {
    const Pad* pad = at(slot);
    return pad && validButton(button) && pad->down[button];
}

bool Controllers::pressed(int slot, int button) const {
    const Pad* pad = at(slot);
    return pad && validButton(button) && pad->pressed[button];
}

double Controllers::axis(int slot, int axis) const {
    const Pad* pad = at(slot);
    if (!pad || axis < 1 || axis > kAxes) return 0;
    const auto sdlAxis = static_cast<SDL_GameControllerAxis>(axis - 1);
    // Dividing by 32767 puts the raw value in about -1 to 1; the clamp catches -32768, which lands
    // just below -1.
    const double value = std::clamp(SDL_GameControllerGetAxis(pad->controller, sdlAxis) / 32767.0, -1.0, 1.0);
    const bool trigger = sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    const double deadZone = trigger ? kTriggerDeadZone : kStickDeadZone;
    const double size = std::fabs(value);
    // Example: a stick at 0.5 with the stick dead zone of about 0.244 gives (0.5 - 0.244) / 0.756,
    // about 0.339.
    if (size <= deadZone) return 0;
    // Past the dead zone the value starts again from 0, so a slow push moves smoothly.
    return std::copysign((size - deadZone) / (1 - deadZone), value);
}

bool Controllers::rumble(int slot, double strength, double ms) {
    Pad* pad = at(slot);
    if (!pad) return false;
    // Strength is clamped to 0 to 1 and scaled to SDL's 16-bit level, both motors alike: 0.5 gives
    // lround(32767.5) = 32768.
    const auto level = static_cast<Uint16>(std::lround(std::clamp(strength, 0.0, 1.0) * 65535));
    // Clamped to the Uint32 range before the cast, so a negative or huge duration cannot overflow
    // it; fractions of a millisecond are dropped.
    const auto duration = static_cast<Uint32>(std::clamp(ms, 0.0, 4294967295.0));
    return SDL_GameControllerRumble(pad->controller, level, level, duration) == 0;
}

}  // namespace kel
