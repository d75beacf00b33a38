// kel.graphics.
#include "platform/Colour.h"
#include "runtime/Binding.h"

namespace kel {

namespace {

int w_argb(lua_State* L) {
    const Args args(L, "取颜色");
    lua_pushinteger(L, qmr::argb(static_cast<int>(colourBits(args.number(1, "透明度"))),
                                 static_cast<int>(colourBits(args.number(2, "红"))),
                                 static_cast<int>(colourBits(args.number(3, "绿"))),
                                 static_cast<int>(colourBits(args.number(4, "蓝")))));
    return 1;
}

int w_components(lua_State* L) {
    const auto parts = qmr::colourParts(static_cast<int>(Args(L, "取颜色分量").colour(1, "颜色")));
    lua_pushinteger(L, parts.alpha);
    lua_pushinteger(L, parts.red);
    lua_pushinteger(L, parts.green);
    lua_pushinteger(L, parts.blue);
    return 4;
}

int w_beginFrame(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    return catchErrors(L, [&] {
        runtime.graphics.beginFrame();
        return 0;
    });
}

int w_present(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    return catchErrors(L, [&] {
        runtime.graphics.present();
        // A game with its own loop still gets its input, can be closed, and ends after the
        // frame limit as a game run by kel.run does.
        if (!runtime.running) {
            runtime.pollEvents();
            const long limit = Runtime::frameLimit();
            if (runtime.closeRequested || (limit && ++runtime.framesShown >= limit)) {
                runtime.closeWindow();
                runtime.closeRequested = false;
            }
        }
        return 0;
    });
}

int w_clear(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const std::uint32_t colour = Args(L, "清屏").colour(1, "颜色", 0xFF000000u);
    return catchErrors(L, [&] {
        runtime.graphics.clear(colour);
        return 0;
    });
}

// Parameters carry the names the standard library's commands give them (see Args).

int w_point(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画点");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    const std::uint32_t colour = args.colour(3, "颜色");
    return catchErrors(L, [&] {
        runtime.graphics.point(x, y, colour);
        return 0;
    });
}

int w_line(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画线");
    const double x1 = args.finite(1, "x1"), y1 = args.finite(2, "y1");
    const double x2 = args.finite(3, "x2"), y2 = args.finite(4, "y2");
    const std::uint32_t colour = args.colour(5, "颜色");
    const double width = args.finite(6, "线宽", 1);
    return catchErrors(L, [&] {
        runtime.graphics.line(x1, y1, x2, y2, colour, width);
        return 0;
    });
}

int w_rectangle(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画矩形");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    const double width = args.finite(3, "宽"), height = args.finite(4, "高");
    const std::uint32_t colour = args.colour(5, "颜色");
    const bool filled = args.flag(6, false);
    return catchErrors(L, [&] {
        runtime.graphics.rectangle(x, y, width, height, colour, filled);
        return 0;
    });
}

int w_circle(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画圆");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    const double radius = args.finite(3, "半径");
    const std::uint32_t colour = args.colour(4, "颜色");
    const bool filled = args.flag(5, false);
    return catchErrors(L, [&] {
        runtime.graphics.circle(x, y, radius, colour, filled);
        return 0;
    });
}

int w_pixel(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "取像素");
    const lua_Number x = args.number(1, "x"), y = args.number(2, "y");
    std::uint32_t colour = 0;
    if (x >= 0 && y >= 0 && x < 65536 && y < 65536)
        colour = runtime.graphics.pixel(static_cast<int>(x), static_cast<int>(y));
    lua_pushinteger(L, static_cast<std::int32_t>(colour));
    return 1;
}

int w_screenshot(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const char* path = Args(L, "截图").text(1, "文件名");
    std::string error;
    const bool ok = runtime.graphics.screenshot(path, error);
    return pushOutcome(L, ok, error);
}

// The transform and clipping: numbers in the coordinates the transform before them made.

int w_save(lua_State* L) {
    const bool ok = runtimeOf(L).window.transform().save();
    return pushOutcome(L, ok, "变换已经保存了 " + std::to_string(Transform::kMaxDepth) +
                                  " 层，不能再保存；每个 保存变换() 都要有一个 恢复变换() 与它成对");
}

int w_restore(lua_State* L) {
    const bool ok = runtimeOf(L).window.transform().restore();
    return pushOutcome(L, ok, "没有保存过的变换可以恢复；恢复变换() 要跟在 保存变换() 之后，与它成对");
}

int w_translate(lua_State* L) {
    const Args args(L, "平移");
    const double dx = args.finite(1, "dx"), dy = args.finite(2, "dy");
    runtimeOf(L).window.transform().translate(dx, dy);
    return 0;
}

int w_scale(lua_State* L) {
    const Args args(L, "缩放");
    const double sx = args.finite(1, "sx");
    const double sy = args.finite(2, "sy", sx);
    runtimeOf(L).window.transform().scale(sx, sy);
    return 0;
}

int w_rotate(lua_State* L) {
    const double degrees = Args(L, "旋转").finite(1, "角度");
    runtimeOf(L).window.transform().rotate(degrees);
    return 0;
}

int w_resetTransform(lua_State* L) {
    runtimeOf(L).window.transform().reset();
    return 0;
}

int w_toWorld(lua_State* L) {
    const Args args(L, "屏幕到世界");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    const Point p = runtimeOf(L).window.transform().toWorld(x, y);
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int w_toScreen(lua_State* L) {
    const Args args(L, "世界到屏幕");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    const Point p = runtimeOf(L).window.transform().toScreen(x, y);
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int w_clip(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "置裁剪");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    const double width = args.finite(3, "宽"), height = args.finite(4, "高");
    return catchErrors(L, [&] {
        runtime.window.transform().setClip(runtime.graphics.target(), x, y, width, height);
        return 0;
    });
}

int w_unclip(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    runtime.window.transform().clearClip(runtime.window.renderer());
    return 0;
}

}  // namespace

void openGraphics(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"argb", w_argb},
        {"components", w_components},
        {"beginFrame", w_beginFrame},
        {"present", w_present},
        {"clear", w_clear},
        {"point", w_point},
        {"line", w_line},
        {"rectangle", w_rectangle},
        {"circle", w_circle},
        {"pixel", w_pixel},
        {"screenshot", w_screenshot},
        {"save", w_save},
        {"restore", w_restore},
        {"translate", w_translate},
        {"scale", w_scale},
        {"rotate", w_rotate},
        {"resetTransform", w_resetTransform},
        {"toWorld", w_toWorld},
        {"toScreen", w_toScreen},
        {"clip", w_clip},
        {"unclip", w_unclip},
        {nullptr, nullptr},
    };
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "graphics");
}

}  // namespace kel

// The hot drawing calls for the FFI (see fastCall); the arguments are checked and converted
// as the checked functions check and convert them.

KEL_FAST_ENTRY int KelGraphics_point(void* runtime, double x, double y, double colour) {
    return kel::fastCall(runtime, kel::allFinite(x, y),
                         [&](kel::Runtime& r) { r.graphics.point(x, y, kel::colourBits(colour)); });
}

KEL_FAST_ENTRY int KelGraphics_line(void* runtime, double x1, double y1, double x2, double y2, double colour,
                                    double width) {
    return kel::fastCall(runtime, kel::allFinite(x1, y1, x2, y2, width), [&](kel::Runtime& r) {
        r.graphics.line(x1, y1, x2, y2, kel::colourBits(colour), width);
    });
}

KEL_FAST_ENTRY int KelGraphics_rectangle(void* runtime, double x, double y, double width, double height,
                                         double colour, int filled) {
    return kel::fastCall(runtime, kel::allFinite(x, y, width, height), [&](kel::Runtime& r) {
        r.graphics.rectangle(x, y, width, height, kel::colourBits(colour), filled != 0);
    });
}
