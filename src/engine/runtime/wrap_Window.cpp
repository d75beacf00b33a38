// kel.window, kel.run and kel.quit.
#include "runtime/Binding.h"
#include "runtime/Canvas.h"
#include "shared/PictureLimits.h"

namespace kel {

namespace {

/// The frame rate at `index`: 0 (as fast as it can) or from Time::kSlowestRate to
/// Time::kFastestRate frames a second, 60 when missing.
double frameRate(const Args& args, int index) {
    const double rate = args.finite(index, "帧率", 60);
    if (rate != 0 && !(rate >= Time::kSlowestRate && rate <= Time::kFastestRate))
        args.refuse(index, "帧率",
                    "应为 0（不限速）或 " + numberText(Time::kSlowestRate) + " 到 " + numberText(Time::kFastestRate) +
                        " 之间的数，实际是 " + numberText(rate));
    return rate;
}

// Parameters carry the names the standard library's commands give them (see Args). The
// frame rate (argument 8) is only checked here, so that a wrong one is said where it is given.
int w_open(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "创建");
    WindowSettings settings;
    settings.title = args.text(1, "标题", settings.title.c_str());
    settings.width = static_cast<int>(args.within(2, "宽", 1, qmr::kMaxPictureSide, settings.width));
    settings.height = static_cast<int>(args.within(3, "高", 1, qmr::kMaxPictureSide, settings.height));
    settings.fullscreen = args.flag(4, false);
    settings.hideMouse = args.flag(5, false);
    settings.vsync = args.flag(6, false);
    settings.resizable = args.flag(7, false);
    const double fps = frameRate(args, 8);
    return catchErrors(L, [&] {
        // Canvases outlive the window: the new renderer gets their pixels.
        runtime.graphics.keepCanvases();
        runtime.window.open(settings);
        runtime.controllers.start();
        // Nobody watches a headless window: its frames run unpaced on game time.
        if (runtime.window.headless()) runtime.time.useFrameClock();
        // A game with its own loop runs on the rate it was created with.
        runtime.time.setStepRate(fps);
        runtime.frameBegins();
        runtime.input.reset();
        runtime.graphics.beginFrame();
        runtime.framesShown = 0;
        return 0;
    });
}

int w_close(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    runtime.closeWindow();
    runtime.input.reset();
    return 0;
}

int w_isOpen(lua_State* L) {
    lua_pushboolean(L, runtimeOf(L).window.isOpen());
    return 1;
}

int w_setTitle(lua_State* L) {
    runtimeOf(L).window.setTitle(Args(L, "置标题").text(1, "标题"));
    return 0;
}

int w_size(lua_State* L) {
    int width = 0, height = 0;
    runtimeOf(L).window.size(width, height);
    lua_pushinteger(L, width);
    lua_pushinteger(L, height);
    return 2;
}

int w_setFullscreen(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const bool on = lua_toboolean(L, 1) != 0;
    return catchErrors(L, [&] {
        // Some renderers lose what render targets hold when the mode changes; the canvas set
        // stays set, while the switch itself works on the window's own frame.
        runtime.graphics.keepCanvases();
        Canvas* canvas = runtime.graphics.canvas();
        runtime.graphics.setCanvas(nullptr);
        runtime.window.setFullscreen(on);
        runtime.graphics.setCanvas(canvas);
        return 0;
    });
}

int w_showMouse(lua_State* L) {
    runtimeOf(L).window.showMouse(lua_toboolean(L, 1) != 0);
    return 0;
}

/// Calls the global function `name` when the game defines it; true when it returned true.
bool callGame(lua_State* L, const char* name, int results) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return false;
    }
    lua_call(L, 0, results);
    if (results == 0) return false;
    const bool result = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

int w_run(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "启动");
    const double fps = frameRate(args, 1);
    if (!runtime.window.isOpen()) raiseAtGame(L, kNoWindow);
    if (runtime.running) args.fail("游戏已在运行");
    const long limit = Runtime::frameLimit();

    // Errors of the game's functions pass through as they are; this closes the window either way.
    struct Loop {
        Runtime& runtime;
        explicit Loop(Runtime& r) : runtime(r) {
            runtime.running = true;
            runtime.quitRequested = runtime.closeRequested = false;
            runtime.time.resetFrames();
        }
        ~Loop() {
            runtime.running = false;
            runtime.closeWindow();
            runtime.input.reset();
        }
    } loop(runtime);

    const bool paced = !runtime.window.headless();
    runtime.time.setStepRate(fps);
    long frames = 0;
    while (true) {
        runtime.time.frameStarted();
        runtime.pollEvents();
        deliverEvents(L, runtime);
        if (runtime.closeRequested || !runtime.window.isOpen()) break;
        runtime.graphics.beginFrame();
        if (callGame(L, "更新游戏", 1)) break;
        if (!runtime.window.isOpen()) break;
        callGame(L, "显示游戏", 0);
        if (!runtime.window.isOpen()) break;
        if (!runtime.graphics.presented()) runtime.graphics.present();
        ++frames;
        if (runtime.quitRequested || (limit && frames >= limit)) break;
        if (paced) runtime.time.pace(fps);
    }
    return 0;
}

int w_quit(lua_State* L) {
    runtimeOf(L).quitRequested = true;
    return 0;
}

}  // namespace

void openWindow(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"open", w_open},
        {"close", w_close},
        {"isOpen", w_isOpen},
        {"setTitle", w_setTitle},
        {"size", w_size},
        {"setFullscreen", w_setFullscreen},
        {"showMouse", w_showMouse},
        {nullptr, nullptr},
    };
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "window");

    static const luaL_Reg loop[] = {{"run", w_run}, {"quit", w_quit}, {nullptr, nullptr}};
    lua_pushlightuserdata(L, &runtime);
    luaL_setfuncs(L, loop, 1);
}

}  // namespace kel
