// The beat of a game's frames: the 2D runtime gives it, the engine's watch listens to it from
// a thread of its own (see Watch.h) and the debugger serves its requests at it (Debugger.h).
#pragma once

#include <atomic>
#include <cstdint>

struct lua_State;

namespace kel {

/// One per Lua state, kept in its registry under `kFrameBeatKey` (a full userdata that lives as
/// long as the state). Plain atomics: safe to read from any thread.
struct FrameBeat {
    std::atomic<std::uint64_t> beats{0};  ///< one more at each frame's start and when a window opens
    std::atomic<bool> windowOpen{false};  ///< frames are due only while a game window is open

    std::atomic<bool> held{false};        ///< the debugger holds the game: no frame is late
    std::atomic<bool> serveDue{false};    ///< the debugger has work for the game's thread
    void (*serve)(void*) = nullptr;       ///< that work, called at the next frame's start
    void* serveData = nullptr;

    void beat() { beats.fetch_add(1, std::memory_order_relaxed); }

    /// On the game's thread between two frames (never while an error unwinds): the debugger's work, if due.
    void serveIfDue() {
        if (serveDue.load(std::memory_order_relaxed) && serveDue.exchange(false) && serve) serve(serveData);
    }
};

inline constexpr const char* kFrameBeatKey = "kel.framebeat";

}  // namespace kel
