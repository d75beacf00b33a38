// The standard library from the source tree on the engine, with a game window and a picture.
#pragma once

#include <string>
#include <vector>

#include "GameState.h"

namespace qmr::test {

/// The standard library from the source tree in a fresh state. `beforeLoading` runs first;
/// unless `counted` is false, every call of a checked drawing function the library holds adds
/// 1 to the global `checked`. The game window is 40 x 40, the picture `图` (q.png) 8 x 8: red
/// top left, blue top right, green bottom left, white bottom right.
class LibraryGame : public GameState {
public:
    explicit LibraryGame(bool counted = true, const std::string& beforeLoading = "") {
        const std::string counting = R"(
            checked = 0
            for _, area in ipairs({ { kel.graphics, "point", "line", "rectangle" }, { kel.image, "draw" } }) do
                for i = 2, #area do
                    local real = area[1][area[i]]
                    area[1][area[i]] = function(...) checked = checked + 1 return real(...) end
                end
            end)";
        EXPECT_EQ(run(beforeLoading), "");
        if (counted) {
            EXPECT_EQ(run(counting), "");
        }
        // Loaded as the runners load a project's libraries: its errors are said at the game's lines.
        Kel_marklibrary(L, "@" QMR_SOURCE_DIR "/resources/lib/core.lua");
        EXPECT_EQ(Kel_loadfile(L, QMR_SOURCE_DIR "/resources/lib/core.lua"), 0) << lua_tostring(L, -1);
        EXPECT_EQ(Kel_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
        EXPECT_EQ(run("b = KEL引擎.创建('q', 8, 8) b:清屏(颜色_黑色) "
                      "b:填充矩形(0, 0, 4, 4, 颜色_红色) b:填充矩形(4, 0, 4, 4, 颜色_蓝色) "
                      "b:填充矩形(0, 4, 4, 4, 颜色_绿色) b:填充矩形(4, 4, 4, 4, 颜色_白色) "
                      "assert(b:截图('" + file("q.png") + "')) "
                      "b = KEL引擎.创建('fast', 40, 40) 图 = 图片.载入('" + file("q.png") + "') checked = 0"),
                  "");
    }
};

/// A pixel expected at (x, y).
struct ExpectedPixel {
    int x, y;
    std::uint32_t colour;
};

/// A drawing on the library's frame and the pixels it must leave.
struct PixelCase {
    const char* what;
    const char* drawing;
    std::vector<ExpectedPixel> pixels;
};

/// Runs each case on a fresh black 40 x 40 frame with the picture 图 and checks its pixels.
inline void checkPixelCases(const std::vector<PixelCase>& cases) {
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryGame game(false);
        ASSERT_EQ(game.run(std::string("b:渲染开始() b:清屏(颜色_黑色) ") + c.drawing), "");
        for (const ExpectedPixel& e : c.pixels)
            EXPECT_TRUE(nearColour(game.pixel(e.x, e.y), e.colour))
                << "at " << e.x << ", " << e.y << ": " << hexColour(game.pixel(e.x, e.y)) << " for "
                << hexColour(e.colour);
    }
}

}  // namespace qmr::test
