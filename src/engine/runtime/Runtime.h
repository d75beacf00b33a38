// The 2D runtime's state in one Lua state: window, drawing, pictures, text, input, sound, time.
#pragma once

#include "runtime/Controllers.h"
#include "runtime/GameEvents.h"
#include "runtime/Graphics.h"
#include "runtime/Input.h"
#include "runtime/Sound.h"
#include "runtime/Text.h"
#include "runtime/Time.h"
#include "runtime/Window.h"

struct lua_State;

namespace kel {

struct FrameBeat;

/// Owned by a userdata in the Lua state's registry; the state's closing destroys it,
/// which closes the window and the sound device.
struct Runtime {
    Time time;
    Window window;
    Input input;
    Controllers controllers;
    GameEvents events;           // this frame's, for the game's event functions
    Graphics graphics{window};
    Text text{window};
    Sound sound;
    bool running = false;        // inside kel.run
    bool quitRequested = false;  // kel.quit was called
    bool closeRequested = false; // the user closed the window
    long framesShown = 0;        // frames a game with its own loop presented in this window
    FrameBeat* beat = nullptr;   // the state's frame beat, which the engine's watch listens to

    /// Takes the queued SDL events into this frame's input, controllers and events, as each
    /// frame begins; notes a request to close.
    void pollEvents();
    /// Tells the watch a frame begins, and whether a window is open.
    void frameBegins();
    /// Closes the window (nothing when none is open).
    void closeWindow();
    /// The frame limit QMR_FRAMES sets (a whole number of frames after which a game's loop
    /// ends), 0 for none.
    static long frameLimit();
};

/// Creates the runtime of `L` and fills the table at `index` (the module `kel`) with the
/// sub-tables window, graphics, image, canvas, text, input, controller, sound, time, save, random,
/// the functions run and quit, `library` (this library's file) and `runtime` (a light userdata:
/// the first argument of the FFI entries). SDL starts only when a window opens or a sound loads.
void openRuntime(lua_State* L, int index);

// Each area's functions, registered into the `kel` table on the top of the stack.
void openWindow(lua_State* L, Runtime& runtime);
void openGraphics(lua_State* L, Runtime& runtime);
void openImage(lua_State* L, Runtime& runtime);
/// Registers kel.canvas into the `kel` table below the picture metatable on the top (popped).
void openCanvas(lua_State* L, Runtime& runtime);
void openText(lua_State* L, Runtime& runtime);
void openInput(lua_State* L, Runtime& runtime);
void openSound(lua_State* L, Runtime& runtime);
void openTime(lua_State* L, Runtime& runtime);
void openControllers(lua_State* L, Runtime& runtime);

/// Calls the game's event function of each of this frame's events, in order, skipping those
/// the game does not define. A close the game's 关闭窗口事件 keeps open clears closeRequested;
/// one it lets happen ends the delivery. Errors of the game's functions pass through.
void deliverEvents(lua_State* L, Runtime& runtime);

/// Registers kel.save: the game's saves and text files, and reading its own files.
void openSave(lua_State* L, Runtime& runtime);

void openRandom(lua_State* L, Runtime& runtime);

}  // namespace kel
