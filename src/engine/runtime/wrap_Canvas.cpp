// kel.canvas: canvases made, set as the drawing target, cleared, saved and released.
#include "runtime/Binding.h"
#include "runtime/Canvas.h"
#include "shared/PictureLimits.h"

namespace kel {

namespace {

const int kImageMeta = lua_upvalueindex(2);
// The registry field holding the canvas set, so that it lives while drawing goes into it.
constexpr const char* kCurrentCanvas = "kel.canvas.current";

/// The canvas at `index`, not yet released; a picture or a released canvas is an error.
Canvas& checkCanvas(const Args& args, int index = 1) {
    auto* canvas = dynamic_cast<Canvas*>(static_cast<Image*>(args.object(index, "画布", kImageMeta, "画布")));
    if (!canvas) args.wrongType(index, "画布", "画布");
    if (canvas->freed()) args.fail(kCanvasReleased);
    return *canvas;
}

/// A side of a new canvas: a whole number from 1 to `largest`.
int side(const Args& args, int index, const char* parameter, int largest) {
    const double value = args.finite(index, parameter);
    if (!(value >= 1 && value <= largest) || value != static_cast<double>(static_cast<int>(value)))
        args.refuse(index, parameter,
                    "应为 1 到 " + std::to_string(largest) + " 之间的整数（像素），实际是 " + numberText(value));
    return static_cast<int>(value);
}

// Parameters carry the names the standard library's commands give them (see Args).
int w_create(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画布.创建");
    if (!runtime.window.isOpen()) luaL_error(L, "%s", kNoWindow);
    int largestWidth = 0, largestHeight = 0;
    Canvas::largestSides(runtime.window, largestWidth, largestHeight);
    const int width = side(args, 1, "宽", largestWidth);
    const int height = side(args, 2, "高", largestHeight);
    if (!qmr::pictureSizeAllowed(width, height))
        args.refuse(2, "高", "使画布太大：" + std::to_string(width) + "×" + std::to_string(height) + "，最多 " +
                                 std::to_string(qmr::kMaxPicturePixels) + " 个像素");
    return catchErrors(L, [&] {
        newObject<Canvas>(L, kImageMeta, runtime.window, width, height);
        return 1;
    });
}

int w_set(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "置画布");
    Canvas* canvas = lua_isnoneornil(L, 1) ? nullptr : &checkCanvas(args);
    if (canvas && !runtime.window.isOpen()) luaL_error(L, "%s", kNoWindow);
    return catchErrors(L, [&] {
        if (runtime.window.isOpen()) runtime.graphics.setCanvas(canvas);
        lua_settop(L, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, kCurrentCanvas);
        return 0;
    });
}

int w_clear(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画布:清除");
    Canvas& canvas = checkCanvas(args);
    const std::uint32_t colour = args.colour(2, "颜色", 0);
    if (!runtime.window.isOpen()) luaL_error(L, "%s", kNoWindow);
    return catchErrors(L, [&] {
        canvas.clear(runtime.window, colour);
        return 0;
    });
}

int w_save(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画布:保存");
    Canvas& canvas = checkCanvas(args);
    const char* path = args.text(2, "文件名");
    if (!runtime.window.isOpen()) return pushOutcome(L, false, kNoWindow);
    std::string error;
    const bool ok = canvas.save(runtime.window, path, error);
    return pushOutcome(L, ok, error);
}

int w_size(lua_State* L) {
    const Canvas& canvas = checkCanvas(Args(L, "画布:宽"));
    lua_pushinteger(L, canvas.width());
    lua_pushinteger(L, canvas.height());
    return 2;
}

int w_release(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画布:释放");
    auto* canvas = dynamic_cast<Canvas*>(static_cast<Image*>(args.object(1, "画布", kImageMeta, "画布")));
    if (!canvas) args.wrongType(1, "画布", "画布");
    // Releasing the canvas drawing goes into sends drawing back to the window.
    if (runtime.graphics.canvas() == canvas) {
        runtime.graphics.setCanvas(nullptr);
        lua_pushnil(L);
        lua_setfield(L, LUA_REGISTRYINDEX, kCurrentCanvas);
    }
    canvas->free();
    return 0;
}

}  // namespace

void openCanvas(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"create", w_create}, {"set", w_set},   {"clear", w_clear},     {"save", w_save},
        {"size", w_size},     {"release", w_release}, {nullptr, nullptr},
    };
    registerFunctions(L, runtime, functions, 1);
    lua_setfield(L, -2, "canvas");
}

}  // namespace kel
