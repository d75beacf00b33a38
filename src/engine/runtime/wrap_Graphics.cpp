// kel.graphics.
#include <vector>

#include "runtime/Binding.h"
#include "shared/Colour.h"

namespace kel {

namespace {

/// A colour component: a number from 0 to 255, its fraction dropped.
int component(const Args& args, int index, const char* parameter) {
    // The cast to int drops the fraction, so 254.9 gives 254. A value just over the range, such as
    // 255.5, is refused rather than rounded down. The value is already finite, so the range test
    // only has to catch values outside 0..255.
    const lua_Number value = args.finite(index, parameter);
    if (!(value >= 0 && value <= 255))
        args.refuse(index, parameter, "应在 0 到 255 之间，实际是 " + numberText(value));
    return static_cast<int>(value);
}

int w_argb(lua_State* L) {
    const Args args(L, "取颜色");
    // The arguments come in the order alpha, red, green, blue, the same order in which
    // `components` returns them.
    lua_pushinteger(L, qmr::argb(component(args, 1, "透明度"), component(args, 2, "红"), component(args, 3, "绿"),
                                 component(args, 4, "蓝")));
    return 1;
}

int w_components(lua_State* L) {
    // The colour is narrowed to int before being split into its four parts.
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
            // On the frame clock, game time advances one step for each frame the game presents
            // itself, just as it does for each frame of a kel.run loop.
            if (runtime.time.onFrameClock()) runtime.time.frameStarted();
            runtime.pollEvents();
            const long limit = Runtime::frameLimit();
            // A limit of 0 means no limit, and the short-circuit then leaves framesShown
            // untouched. With a limit of 3, the third present closes the window. closeRequested is
            // cleared afterwards, so the closing does not carry over to a later window.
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
    // When no colour is given, the frame is cleared to opaque black.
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
    // The line width defaults to 1; the same default appears in each shape command below.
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
    // The `filled` flag defaults to false, so the shape is drawn as an outline.
    const bool filled = args.flag(6, false);
    const double lineWidth = args.finite(7, "线宽", 1);
    return catchErrors(L, [&] {
        runtime.graphics.rectangle(x, y, width, height, colour, filled, lineWidth);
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
    const double lineWidth = args.finite(6, "线宽", 1);
    return catchErrors(L, [&] {
        runtime.graphics.circle(x, y, radius, colour, filled, lineWidth);
        return 0;
    });
}

/// The most points a point table may hold.
constexpr std::size_t kMaxPoints = 65536;

/// The points of the table {x1, y1, x2, y2, …} at `index` (parameter "点表"): at least `least`
/// of them, at most kMaxPoints, every number finite; otherwise the command's error.
std::vector<Point> pointsOf(lua_State* L, const Args& args, int index, std::size_t least) {
    if (!lua_istable(L, index)) args.wrongType(index, "点表", "表（{x1, y1, x2, y2, …}）");
    // The count is the table's length as lua_objlen reports it, so only entries 1..n in sequence
    // are read.
    const std::size_t numbers = lua_objlen(L, index);
    // The count is checked for pairs first, then against the minimum and the maximum, measured in
    // points rather than numbers.
    if (numbers % 2 != 0)
        args.refuse(index, "点表", "应是成对的 x, y 数值，实际有 " + std::to_string(numbers) + " 个数");
    if (numbers / 2 < least)
        args.refuse(index, "点表", "至少要有 " + std::to_string(least) + " 个点，实际只有 " + std::to_string(numbers / 2) + " 个");
    if (numbers / 2 > kMaxPoints)
        args.refuse(index, "点表", "最多可有 " + std::to_string(kMaxPoints) + " 个点，实际有 " + std::to_string(numbers / 2) + " 个");
    std::vector<Point> points(numbers / 2);
    for (std::size_t i = 0; i < numbers; ++i) {
        // Entries are read raw, so metamethods on the table are not consulted.
        lua_rawgeti(L, index, static_cast<int>(i + 1));
        int isNumber = 0;
        const lua_Number value = lua_tonumberx(L, -1, &isNumber);
        // The type name is taken before the pop, while the value is still on the stack; the checks
        // below use only the copies made here.
        const std::string type = luaL_typename(L, -1);
        lua_pop(L, 1);
        const std::string which = "第 " + std::to_string(i + 1) + " 个数";
        // lua_tonumberx also accepts strings that convert to numbers, so "5" counts as a number
        // here.
        if (!isNumber) args.refuse(index, "点表", which + "应为数值，实际是 " + type);
        if (!std::isfinite(value)) args.refuse(index, "点表", which + "应为有限数值，实际是 " + numberText(value));
        (i % 2 ? points[i / 2].y : points[i / 2].x) = value;
    }
    return points;
}

int w_polygon(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画多边形");
    // A polygon needs at least 3 points; a polyline (below) needs only 2.
    const std::vector<Point> points = pointsOf(L, args, 1, 3);
    const std::uint32_t colour = args.colour(2, "颜色");
    const bool filled = args.flag(3, false);
    const double width = args.finite(4, "线宽", 1);
    return catchErrors(L, [&] {
        runtime.graphics.polygon(points, colour, filled, width);
        return 0;
    });
}

int w_polyline(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画折线");
    const std::vector<Point> points = pointsOf(L, args, 1, 2);
    const std::uint32_t colour = args.colour(2, "颜色");
    const double width = args.finite(3, "线宽", 1);
    return catchErrors(L, [&] {
        runtime.graphics.polyline(points, colour, width);
        return 0;
    });
}

int w_ellipse(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画椭圆");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    const double radiusX = args.finite(3, "横半径"), radiusY = args.finite(4, "纵半径");
    const std::uint32_t colour = args.colour(5, "颜色");
    const bool filled = args.flag(6, false);
    const double width = args.finite(7, "线宽", 1);
    return catchErrors(L, [&] {
        runtime.graphics.ellipse(x, y, radiusX, radiusY, colour, filled, width);
        return 0;
    });
}

int w_arc(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画圆弧");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    const double radius = args.finite(3, "半径");
    const double start = args.finite(4, "起始角"), end = args.finite(5, "结束角");
    const std::uint32_t colour = args.colour(6, "颜色");
    const bool filled = args.flag(7, false);
    const double width = args.finite(8, "线宽", 1);
    return catchErrors(L, [&] {
        runtime.graphics.arc(x, y, radius, start, end, colour, filled, width);
        return 0;
    });
}

int w_roundedRectangle(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画圆角矩形");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    const double width = args.finite(3, "宽"), height = args.finite(4, "高");
    const double radius = args.finite(5, "圆角半径");
    const std::uint32_t colour = args.colour(6, "颜色");
    const bool filled = args.flag(7, false);
    const double lineWidth = args.finite(8, "线宽", 1);
    return catchErrors(L, [&] {
        runtime.graphics.roundedRectangle(x, y, width, height, radius, colour, filled, lineWidth);
        return 0;
    });
}

int w_pixel(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "取像素");
    // These are plain numbers rather than `finite` ones: NaN and infinities are allowed here and
    // simply read as no pixel.
    const lua_Number x = args.number(1, "x"), y = args.number(2, "y");
    std::uint32_t colour = 0;
    // Coordinates outside 0..65535 (NaN included) give 0 without asking graphics; inside,
    // fractions are dropped, so 3.9 reads pixel 3.
    if (x >= 0 && y >= 0 && x < 65536 && y < 65536)
        colour = runtime.graphics.pixel(static_cast<int>(x), static_cast<int>(y));
    // The colour is pushed as a signed 32-bit value, so opaque black, 0xFF000000, reaches the
    // script as -16777216.
    lua_pushinteger(L, static_cast<std::int32_t>(colour));
    return 1;
}

int w_screenshot(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const char* path = Args(L, "截图").text(1, "文件名");
    std::string error;
    // pushOutcome reports success or failure to the script; `error` carries the reason when
    // screenshot returns false.
    const bool ok = runtime.graphics.screenshot(path, error);
    return pushOutcome(L, ok, error);
}

// The transform and clipping: numbers in the coordinates the transform before them made.

int w_save(lua_State* L) {
    const bool ok = runtimeOf(L).window.transform().save();
    // The message tells the script that each save must be paired with a restore; pushOutcome is
    // given it whether or not save succeeded.
    return pushOutcome(L, ok, "变换已经保存了 " + std::to_string(Transform::kMaxDepth) +
                                  " 层，不能再保存；每个 保存变换() 都要有一个 恢复变换() 与它成对");
}

int w_restore(lua_State* L) {
    // Restoring with nothing saved is reported through pushOutcome; the current transform stays as
    // it was.
    const bool ok = runtimeOf(L).window.transform().restore();
    return pushOutcome(L, ok, "没有保存过的变换可以恢复；恢复变换() 要跟在 保存变换() 之后，与它成对");
}

int w_translate(lua_State* L) {
    const Args args(L, "平移");
    const double dx = args.finite(1, "dx"), dy = args.finite(2, "dy");
    // The offsets are taken in the coordinates the transform already in place makes, since each
    // step applies after the ones before it.
    runtimeOf(L).window.transform().translate(dx, dy);
    return 0;
}

int w_scale(lua_State* L) {
    const Args args(L, "缩放");
    const double sx = args.finite(1, "sx");
    // When sy is left out it takes the value of sx, so scale(2) doubles both axes.
    const double sy = args.finite(2, "sy", sx);
    runtimeOf(L).window.transform().scale(sx, sy);
    return 0;
}

int w_rotate(lua_State* L) {
    const double degrees = Args(L, "旋转").finite(1, "角度");
    // Any finite angle is accepted; rotate reduces it modulo 360 itself.
    runtimeOf(L).window.transform().rotate(degrees);
    return 0;
}

int w_resetTransform(lua_State* L) {
    // Only the current transform returns to identity; transforms already saved stay on the stack
    // for restore.
    runtimeOf(L).window.transform().reset();
    return 0;
}

int w_toWorld(lua_State* L) {
    const Args args(L, "屏幕到世界");
    const double x = args.finite(1, "x"), y = args.finite(2, "y");
    // When the transform cannot be undone (a scale of 0), the point comes back unchanged rather
    // than as an error.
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
        // The clip goes onto whatever graphics.target() returns, and the rectangle is given in
        // current coordinates; with a rotation, the clip becomes the frame-aligned box around the
        // turned rectangle.
        runtime.window.transform().setClip(runtime.graphics.target(), x, y, width, height);
        return 0;
    });
}

int w_unclip(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    // Clearing goes through the window's renderer, which clearClip accepts even when it is null.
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
        {"polygon", w_polygon},
        {"polyline", w_polyline},
        {"ellipse", w_ellipse},
        {"arc", w_arc},
        {"roundedRectangle", w_roundedRectangle},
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
    // Each entry becomes a field of the table that is then stored under "graphics".
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "graphics");
}

}  // namespace kel

// The hot drawing calls for the FFI (see fastCall); the arguments are checked and converted
// as the checked functions check and convert them.

KEL_FAST_ENTRY int KelGraphics_point(void* runtime, double x, double y, double colour) {
    // fastCall is given the result of the finiteness check together with the drawing itself. The
    // colour arrives as a double and colourBits turns it into the 32-bit value that the checked
    // commands pass.
    return kel::fastCall(runtime, kel::allFinite(x, y),
                         [&](kel::Runtime& r) { r.graphics.point(x, y, kel::colourBits(colour)); });
}

KEL_FAST_ENTRY int KelGraphics_line(void* runtime, double x1, double y1, double x2, double y2, double colour,
                                    double width) {
    // All four coordinates and the width are checked for finiteness, matching the `finite` checks
    // of the checked line command.
    return kel::fastCall(runtime, kel::allFinite(x1, y1, x2, y2, width), [&](kel::Runtime& r) {
        r.graphics.line(x1, y1, x2, y2, kel::colourBits(colour), width);
    });
}

KEL_FAST_ENTRY int KelGraphics_rectangle(void* runtime, double x, double y, double width, double height,
                                         double colour, int filled) {
    // This fast path takes no line width argument, and any non-zero `filled` counts as true.
    return kel::fastCall(runtime, kel::allFinite(x, y, width, height), [&](kel::Runtime& r) {
        r.graphics.rectangle(x, y, width, height, kel::colourBits(colour), filled != 0);
    });
}
