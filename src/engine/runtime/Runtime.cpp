// The 2D runtime's state and the `kel` table.
#include "runtime/Runtime.h"

#include <SDL.h>
#include <dlfcn.h>
#include <lua.hpp>

#include <cstdlib>
#include <exception>
#include <new>

#include "lua/FrameBeat.h"
#include "shared/RunnerEnvironment.h"

namespace kel {

namespace {

int collectRuntime(lua_State* L) {
    auto* runtime = static_cast<Runtime*>(lua_touserdata(L, 1));
    if (runtime) runtime->~Runtime();
    return 0;
}

}  // namespace

void Runtime::frameBegins() {
    if (!beat) return;
    beat->windowOpen.store(window.isOpen());
    beat->beat();
}

void Runtime::closeWindow() {
    window.close();
    frameBegins();
}

void Runtime::pollEvents() {
    frameBegins();
    if (beat) beat->serveIfDue();
    input.beginFrame();
    controllers.beginFrame();
    events.beginFrame();
    if (!window.isOpen()) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
             event.window.windowID == window.windowId())) {
            closeRequested = true;
            events.takeClose();
        }
        if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
            try {
                graphics.restoreCanvases(event.type == SDL_RENDER_DEVICE_RESET);
            } catch (const std::exception&) {
                // SDL could not remake a canvas: its next use reports why; the game goes on.
            }
        }
        input.handle(event);
        events.take(event, controllers.handle(event));
    }
}

long Runtime::frameLimit() {
    const char* text = std::getenv(QMR_FRAMES_VARIABLE);
    if (!text || !*text) return 0;
    const long frames = std::strtol(text, nullptr, 10);
    return frames > 0 ? frames : 0;
}

void openRuntime(lua_State* L, int index) {
    if (index < 0) index = lua_gettop(L) + index + 1;
    auto* runtime = new (lua_newuserdata(L, sizeof(Runtime))) Runtime();
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, collectRuntime);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    // The registry keeps it alive as long as the state.
    lua_setfield(L, LUA_REGISTRYINDEX, "kel.runtime");
    lua_getfield(L, LUA_REGISTRYINDEX, kFrameBeatKey);
    runtime->beat = static_cast<FrameBeat*>(lua_touserdata(L, -1));
    lua_pop(L, 1);

    // What the standard library needs to make the hot drawing calls through LuaJIT's FFI:
    // this library's file, whose FFI entries take the runtime as their first argument.
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&openRuntime), &self) && self.dli_fname) {
        lua_pushstring(L, self.dli_fname);
        lua_setfield(L, index, "library");
    }
    lua_pushlightuserdata(L, runtime);
    lua_setfield(L, index, "runtime");

    lua_pushvalue(L, index);
    openWindow(L, *runtime);
    openGraphics(L, *runtime);
    openImage(L, *runtime);
    openText(L, *runtime);
    openInput(L, *runtime);
    openSound(L, *runtime);
    openTime(L, *runtime);
    openControllers(L, *runtime);
    openSave(L, *runtime);
    openRandom(L, *runtime);
    lua_pop(L, 1);
}

}  // namespace kel

/// The runtime library's one entry: fills the `kel` table at `index`.
extern "C" __attribute__((visibility("default"))) void KelRuntime_open(lua_State* L, int index) {
    kel::openRuntime(L, index);
}
