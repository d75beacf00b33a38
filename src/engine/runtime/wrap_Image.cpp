// kel.image.
#include "runtime/Binding.h"
#include "runtime/Image.h"

namespace kel {

namespace {

const int kImageMeta = lua_upvalueindex(2);

Image& checkImage(const Args& args, int index = 1) {
    return *static_cast<Image*>(args.object(index, "图片", kImageMeta, "图片"));
}

int w_load(lua_State* L) {
    const char* path = Args(L, "载入图片").text(1, "文件名");
    return catchErrors(L, [&] {
        newObject<Image>(L, kImageMeta, path);
        return 1;
    });
}

int w_size(lua_State* L) {
    const Image& image = checkImage(Args(L, "取图片大小"));
    lua_pushinteger(L, image.width());
    lua_pushinteger(L, image.height());
    return 2;
}

// Parameters carry the names the standard library's commands give them (see Args).
int w_draw(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画图片");
    Image& image = checkImage(args);
    ImageDraw how;
    how.x = args.finite(2, "x");
    how.y = args.finite(3, "y");
    if (lua_gettop(L) > 3) {
        how.sourceX = args.finite(4, "源x", 0);
        how.sourceY = args.finite(5, "源y", 0);
        how.sourceWidth = args.finite(6, "源宽", -1);
        how.sourceHeight = args.finite(7, "源高", -1);
        how.scaleX = args.finite(8, "横向比例", 1);
        how.scaleY = args.finite(9, "纵向比例", 1);
        how.angle = args.finite(10, "角度", 0);
        how.originX = args.finite(11, "中心x", 0);
        how.originY = args.finite(12, "中心y", 0);
        how.flip = static_cast<int>(colourBits(args.finite(13, "翻转方式", 0)) & 3);
        how.tint = args.colour(14, "颜色", 0xFFFFFFFFu);
        how.plain = how.scaleX == 1 && how.scaleY == 1 && how.angle == 0 && how.flip == 0;
    }
    if (!runtime.window.isOpen()) raiseAtGame(L, kNoWindow);
    return catchErrors(L, [&] {
        image.draw(runtime.window, how);
        return 0;
    });
}

int w_free(lua_State* L) {
    checkImage(Args(L, "释放图片")).free();
    return 0;
}

}  // namespace

void openImage(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"load", w_load},
        {"size", w_size},
        {"draw", w_draw},
        {"free", w_free},
        {nullptr, nullptr},
    };
    pushMetatable<Image>(L, "图片");
    // Canvases are pictures: they share the metatable, so every picture function takes them.
    lua_pushvalue(L, -1);
    registerFunctions(L, runtime, functions, 1);
    lua_setfield(L, -3, "image");
    openCanvas(L, runtime);
}

}  // namespace kel

// The hot picture calls for the FFI (see fastCall). `image` is the payload of an image
// userdata that kel.image.load made; the caller vouches for that and keeps it referenced.
// A freed picture is still a valid object that draws nothing.

KEL_FAST_ENTRY int KelImage_draw(void* runtime, void* image, double x, double y) {
    return kel::fastCall(runtime, kel::allFinite(x, y), [&](kel::Runtime& r) {
        kel::ImageDraw how;
        how.x = x;
        how.y = y;
        static_cast<kel::Image*>(image)->draw(r.window, how);
    });
}

KEL_FAST_ENTRY int KelImage_drawPart(void* runtime, void* image, double x, double y, double sourceX, double sourceY,
                                     double sourceWidth, double sourceHeight) {
    return kel::fastCall(runtime, kel::allFinite(x, y, sourceX, sourceY, sourceWidth, sourceHeight),
                         [&](kel::Runtime& r) {
                             kel::ImageDraw how;
                             how.x = x;
                             how.y = y;
                             how.sourceX = sourceX;
                             how.sourceY = sourceY;
                             how.sourceWidth = sourceWidth;
                             how.sourceHeight = sourceHeight;
                             static_cast<kel::Image*>(image)->draw(r.window, how);
                         });
}
