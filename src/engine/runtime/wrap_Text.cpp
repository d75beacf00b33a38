// kel.text.
#include "runtime/Binding.h"

namespace kel {

namespace {

int w_draw(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "写字");
    std::size_t length = 0;
    // The length is taken along with the pointer so that text containing zero bytes is drawn
    // whole.
    const char* text = args.text(1, "文字", &length);
    const double x = args.finite(2, "x"), y = args.finite(3, "y");
    // The colour argument is optional and falls back to 0xFFFFFFFF.
    const std::uint32_t colour = args.colour(4, "颜色", 0xFFFFFFFFu);
    // A missing size means 16, and clampSize brings any finite size into Text's accepted range.
    const int size = Text::clampSize(args.finite(5, "字号", 16));
    // All arguments are read before catchErrors, so argument errors are raised outside it and only
    // drawing failures go through it.
    return catchErrors(L, [&] {
        runtime.text.draw({text, length}, x, y, colour, size);
        return 0;
    });
}

int w_drawWrapped(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "写字排版");
    std::size_t length = 0;
    const char* text = args.text(1, "文字", &length);
    const double x = args.finite(2, "x"), y = args.finite(3, "y");
    const double width = args.finite(4, "宽度");
    // The alignment must lie in 0 to 2, and the cast truncates, so 1.5 becomes alignment 1.
    const auto align = static_cast<Text::Align>(static_cast<int>(args.within(5, "对齐", 0, 2, 0)));
    const std::uint32_t colour = args.colour(6, "颜色", 0xFFFFFFFFu);
    const int size = Text::clampSize(args.finite(7, "字号", 16));
    return catchErrors(L, [&] {
        // The game gets whatever integer drawWrapped returns.
        lua_pushinteger(L, runtime.text.drawWrapped({text, length}, x, y, width, align, colour, size));
        return 1;
    });
}

int w_width(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    const Args args(L, "取文字宽度");
    std::size_t length = 0;
    const char* text = args.text(1, "文字", &length);
    const int size = Text::clampSize(args.finite(2, "字号", 16));
    return catchErrors(L, [&] {
        lua_pushinteger(L, runtime.text.width({text, length}, size));
        return 1;
    });
}

int w_height(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    // Height depends only on the size, which defaults to 16 and is clamped like the others.
    const int size = Text::clampSize(Args(L, "取文字高度").finite(1, "字号", 16));
    return catchErrors(L, [&] {
        lua_pushinteger(L, runtime.text.height(size));
        return 1;
    });
}

int w_font(lua_State* L) {
    Runtime& runtime = runtimeOf(L);
    // A missing or nil argument goes back to the default font and always reports true, without
    // calling setFont.
    if (lua_isnoneornil(L, 1)) {
        runtime.text.useDefaultFont();
        lua_pushboolean(L, 1);
        return 1;
    }
    const char* path = Args(L, "置字体").text(1, "字体文件");
    std::string error;
    const bool ok = runtime.text.setFont(path, error);
    // A failed setFont returns its error text through pushOutcome.
    return pushOutcome(L, ok, error);
}

}  // namespace

void openText(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"draw", w_draw},
        {"drawWrapped", w_drawWrapped},
        {"width", w_width},
        {"height", w_height},
        {"font", w_font},
        {nullptr, nullptr},
    };
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "text");
}

}  // namespace kel
