// kel.image.
#include "runtime/Binding.h"
#include "runtime/Image.h"

namespace kel {

namespace {

const int kImageMeta = lua_upvalueindex(2);

Image& checkImage(const Args& args, int index = 1) {
    return *static_cast<Image*>(args.object(index, "图片", kImageMeta, "图片"));
}

float toFloat(lua_Number value) { return static_cast<float>(value); }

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

int w_draw(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "画图片");
    Image& image = checkImage(args);
    ImageDraw how;
    how.x = toFloat(args.number(2, "横坐标"));
    how.y = toFloat(args.number(3, "纵坐标"));
    if (lua_gettop(L) > 3) {
        how.sourceX = toFloat(args.number(4, "源横坐标", 0));
        how.sourceY = toFloat(args.number(5, "源纵坐标", 0));
        how.sourceWidth = toFloat(args.number(6, "源宽", -1));
        how.sourceHeight = toFloat(args.number(7, "源高", -1));
        how.scaleX = toFloat(args.number(8, "横向缩放", 1));
        how.scaleY = toFloat(args.number(9, "纵向缩放", 1));
        how.angle = args.number(10, "角度", 0);
        how.originX = toFloat(args.number(11, "中心横坐标", 0));
        how.originY = toFloat(args.number(12, "中心纵坐标", 0));
        how.flip = static_cast<int>(args.number(13, "翻转", 0));
        how.tint = args.colour(14, "颜色", 0xFFFFFFFFu);
        how.plain = how.scaleX == 1 && how.scaleY == 1 && how.angle == 0 && (how.flip & 3) == 0;
    }
    if (!runtime.window.isOpen()) luaL_error(L, "%s", kNoWindow);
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
    registerFunctions(L, runtime, functions, 1);
    lua_setfield(L, -2, "image");
}

}  // namespace kel

// The hot picture calls for the FFI (see fastCall). `image` is the payload of an image
// userdata that kel.image.load made; the caller vouches for that and keeps it referenced.
// A freed picture is still a valid object that draws nothing.

KEL_FAST_ENTRY int KelImage_draw(void* runtime, void* image, double x, double y) {
    return kel::fastCall(runtime, [&](kel::Runtime& r) {
        kel::ImageDraw how;
        how.x = static_cast<float>(x);
        how.y = static_cast<float>(y);
        static_cast<kel::Image*>(image)->draw(r.window, how);
    });
}

KEL_FAST_ENTRY int KelImage_drawPart(void* runtime, void* image, double x, double y, double sourceX, double sourceY,
                                     double sourceWidth, double sourceHeight) {
    return kel::fastCall(runtime, [&](kel::Runtime& r) {
        kel::ImageDraw how;
        how.x = static_cast<float>(x);
        how.y = static_cast<float>(y);
        how.sourceX = static_cast<float>(sourceX);
        how.sourceY = static_cast<float>(sourceY);
        how.sourceWidth = static_cast<float>(sourceWidth);
        how.sourceHeight = static_cast<float>(sourceHeight);
        static_cast<kel::Image*>(image)->draw(r.window, how);
    });
}
