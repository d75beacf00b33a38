// kel.graphics.
#include "platform/Colour.h"
#include "runtime/Binding.h"

namespace kel {

namespace {

float toFloat(lua_Number value) { return static_cast<float>(value); }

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
        // A game with its own loop still gets its input and can be closed.
        if (!runtime.running) {
            runtime.pollEvents();
            if (runtime.closeRequested) {
                runtime.window.close();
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

int w_point(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画点");
    const float x = toFloat(args.number(1, "横坐标")), y = toFloat(args.number(2, "纵坐标"));
    const std::uint32_t colour = args.colour(3, "颜色");
    return catchErrors(L, [&] {
        runtime.graphics.point(x, y, colour);
        return 0;
    });
}

int w_line(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画线");
    const float x1 = toFloat(args.number(1, "起点横坐标")), y1 = toFloat(args.number(2, "起点纵坐标"));
    const float x2 = toFloat(args.number(3, "终点横坐标")), y2 = toFloat(args.number(4, "终点纵坐标"));
    const std::uint32_t colour = args.colour(5, "颜色");
    const float width = toFloat(args.number(6, "线宽", 1));
    return catchErrors(L, [&] {
        runtime.graphics.line(x1, y1, x2, y2, colour, width);
        return 0;
    });
}

int w_rectangle(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画矩形");
    const float x = toFloat(args.number(1, "横坐标")), y = toFloat(args.number(2, "纵坐标"));
    const float width = toFloat(args.number(3, "宽")), height = toFloat(args.number(4, "高"));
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
    const float x = toFloat(args.number(1, "圆心横坐标")), y = toFloat(args.number(2, "圆心纵坐标"));
    const float radius = toFloat(args.number(3, "半径"));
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
    const lua_Number x = args.number(1, "横坐标"), y = args.number(2, "纵坐标");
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
        {nullptr, nullptr},
    };
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "graphics");
}

}  // namespace kel

// The hot drawing calls for the FFI (see fastCall); the arguments are converted as the
// checked functions convert them.

KEL_FAST_ENTRY int KelGraphics_point(void* runtime, double x, double y, double colour) {
    return kel::fastCall(runtime, [&](kel::Runtime& r) {
        r.graphics.point(static_cast<float>(x), static_cast<float>(y), kel::colourBits(colour));
    });
}

KEL_FAST_ENTRY int KelGraphics_line(void* runtime, double x1, double y1, double x2, double y2, double colour,
                                    double width) {
    return kel::fastCall(runtime, [&](kel::Runtime& r) {
        r.graphics.line(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                        static_cast<float>(y2), kel::colourBits(colour), static_cast<float>(width));
    });
}

KEL_FAST_ENTRY int KelGraphics_rectangle(void* runtime, double x, double y, double width, double height,
                                         double colour, int filled) {
    return kel::fastCall(runtime, [&](kel::Runtime& r) {
        r.graphics.rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                             static_cast<float>(height), kel::colourBits(colour), filled != 0);
    });
}
