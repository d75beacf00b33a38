// The camera commands of the standard library: translate, scale, rotate, the saved stack,
// screen and world coordinates, and clipping, read back from the offscreen frame.
#include <vector>

#include "LibraryGame.h"

namespace qmr::test {
namespace {

// Colours are 0xAARRGGBB, so green here is 0x80 in its green channel, half brightness.
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kGreen = 0xFF008000u,
                        kBlue = 0xFF0000FFu;

TEST(Transform, ShapesFollowTheTransform) {
    // Each case is a label, a script and the pixels expected after it. For example, with scale 2
    // the rectangle (1, 1, 4, 3) covers x 2 to 9 and y 2 to 7. A quarter turn maps (x, y) to (-y,
    // x), so after translate (20, 20) the rectangle 10 x 4 covers x 16 to 20 and y 20 to 30.
    checkPixelCases({
        {"translate", "b:平移(10, 5) b:填充矩形(0, 0, 4, 4, 颜色_红色)",
         {{10, 5, kRed}, {13, 8, kRed}, {14, 8, kBlack}, {1, 1, kBlack}}},
        {"translate twice adds up", "b:平移(5, 0) b:平移(5, 5) b:画点(0, 0, 颜色_红色)", {{10, 5, kRed}, {5, 0, kBlack}}},
        {"scale", "b:缩放(2) b:填充矩形(1, 1, 4, 3, 颜色_红色)",
         {{2, 2, kRed}, {9, 7, kRed}, {10, 5, kBlack}, {5, 8, kBlack}, {1, 1, kBlack}}},
        {"scale with its own vertical", "b:缩放(2, 3) b:填充矩形(1, 1, 2, 2, 颜色_红色)",
         {{2, 3, kRed}, {5, 8, kRed}, {6, 5, kBlack}, {3, 9, kBlack}}},
        {"scale about the translated origin", "b:平移(10, 10) b:缩放(2) b:填充矩形(-1, -1, 2, 2, 颜色_红色)",
         {{8, 8, kRed}, {11, 11, kRed}, {12, 12, kBlack}, {7, 7, kBlack}}},
        {"outline under a scale stays thin", "b:缩放(2) b:画矩形(2, 2, 10, 10, 颜色_绿色)",
         {{4, 10, kGreen}, {10, 4, kGreen}, {5, 10, kBlack}, {12, 12, kBlack}}},
        {"quarter turn about the origin", "b:平移(20, 20) b:旋转(90) b:填充矩形(0, 0, 10, 4, 颜色_红色)",
         {{18, 25, kRed}, {17, 21, kRed}, {22, 25, kBlack}, {18, 31, kBlack}, {25, 18, kBlack}}},
        {"turned outline", "b:平移(20, 20) b:旋转(90) b:画矩形(0, 0, 10, 10, 颜色_绿色)",
         {{20, 25, kGreen}, {15, 20, kGreen}, {15, 25, kBlack}}},
        {"a line's width scales", "b:缩放(3) b:画线(0, 5, 10, 5)",
         {{15, 14, kWhite}, {15, 15, kWhite}, {15, 12, kBlack}, {15, 17, kBlack}}},
        {"a thin line stays a pixel wide when scaled down", "b:缩放(0.5) b:画线(0, 10, 60, 10)",
         {{15, 5, kWhite}, {15, 4, kBlack}, {15, 6, kBlack}}},
        {"turned thin line", "b:平移(20, 20) b:旋转(90) b:画线(0, 0, 10, 0)", {{20, 25, kWhite}, {21, 25, kBlack}}},
        {"turned thick line", "b:平移(20, 20) b:旋转(90) b:画线(0, 0, 10, 0, 颜色_白色, 6)",
         {{18, 25, kWhite}, {22, 25, kWhite}, {25, 25, kBlack}}},
        {"circle under an even scale", "b:缩放(2) b:画圆(10, 10, 5, 颜色_蓝色, 真)",
         {{20, 20, kBlue}, {28, 20, kBlue}, {31, 20, kBlack}}},
        {"circle stretched into an ellipse", "b:缩放(2, 1) b:画圆(10, 20, 5, 颜色_红色, 真)",
         {{28, 20, kRed}, {20, 23, kRed}, {20, 27, kBlack}, {32, 20, kBlack}}},
        {"turned circle outline", "b:平移(20, 20) b:旋转(30) b:画圆(0, 0, 10, 颜色_蓝色)",
         {{30, 20, kBlue}, {20, 20, kBlack}}},
        {"mirrored by a negative scale", "b:平移(20, 0) b:缩放(-1, 1) b:填充矩形(0, 0, 5, 5, 颜色_红色)",
         {{15, 2, kRed}, {19, 2, kRed}, {21, 2, kBlack}, {13, 2, kBlack}}},
        {"saved and restored, nested",
         "b:平移(10, 10) b:保存变换() b:平移(10, 0) b:保存变换() b:缩放(3) b:画点(1, 1, 颜色_绿色) b:恢复变换() "
         "b:画点(0, 0, 颜色_红色) b:恢复变换() b:画点(0, 0, 颜色_蓝色)",
         {{23, 13, kGreen}, {20, 10, kRed}, {10, 10, kBlue}, {0, 0, kBlack}}},
        {"reset keeps nothing of the transform", "b:平移(10, 10) b:旋转(45) b:重置变换() b:画点(0, 0, 颜色_红色)",
         {{0, 0, kRed}}},
        {"a new frame starts without transform and clipping",
         "b:平移(10, 10) b:置裁剪(0, 0, 1, 1) b:渲染开始() b:填充矩形(0, 0, 4, 4, 颜色_红色)",
         {{0, 0, kRed}, {3, 3, kRed}, {12, 12, kBlack}}},
    });
}

// In the quarter turn case, screen x is 20 - y and screen y is 10 + x. The red quarter (x 0 to 3,
// y 0 to 3) therefore lands near (18, 12), and the blue quarter, at x 4 to 7, lands near (18, 16).
TEST(Transform, PicturesFollowTheTransform) {
    // 图 is 8 x 8: red top left, blue top right, green bottom left, white bottom right.
    checkPixelCases({
        {"translate", "b:平移(10, 10) 图:显示(0, 0)",
         {{11, 11, kRed}, {15, 11, kBlue}, {11, 15, kGreen}, {15, 15, kWhite}, {9, 9, kBlack}, {18, 18, kBlack}}},
        {"a part under a scale", "b:缩放(2) 图:显示部分(0, 0, 4, 0, 4, 4)",
         {{1, 1, kBlue}, {7, 7, kBlue}, {9, 2, kBlack}, {2, 9, kBlack}}},
        {"a sheet's cell under a translate", "b:平移(3, 3) 图:显示格(0, 0, 4, 4, 4)",
         {{3, 3, kWhite}, {6, 6, kWhite}, {7, 7, kBlack}}},
        {"scaled drawing under a scale", "b:缩放(2) 图:缩放显示(1, 1, 2)",
         {{3, 3, kRed}, {20, 20, kWhite}, {20, 3, kBlue}, {35, 35, kBlack}, {1, 1, kBlack}}},
        {"turned drawing under an even scale", "b:缩放(2) 图:旋转显示(10, 0, 90, 0, 0)",
         {{18, 2, kRed}, {18, 10, kBlue}, {6, 2, kGreen}, {6, 10, kWhite}, {22, 2, kBlack}}},
        {"quarter turn", "b:平移(20, 10) b:旋转(90) 图:显示(0, 0)",
         {{18, 12, kRed}, {18, 16, kBlue}, {14, 12, kGreen}, {14, 16, kWhite}, {21, 12, kBlack}, {18, 19, kBlack}}},
        {"mirrored", "b:平移(20, 0) b:缩放(-1, 1) 图:显示(0, 0)",
         {{18, 2, kRed}, {14, 2, kBlue}, {18, 6, kGreen}, {14, 6, kWhite}, {21, 2, kBlack}}},
        {"tinted under a turn", "b:平移(20, 10) b:旋转(90) 图:着色显示(0, 0, 颜色_红色)",
         {{14, 16, kRed}, {18, 12, kRed}, {14, 12, kBlack}}},
        {"flipped under a turn", "b:平移(20, 10) b:旋转(90) 图:翻转显示(0, 0, 翻转_水平)",
         {{18, 12, kBlue}, {18, 16, kRed}}},
        {"reaching out of the frame", "b:平移(20, 20) b:旋转(45) b:缩放(10) 图:显示(-4, -4)",
         {{20, 5, kRed}, {35, 20, kBlue}, {5, 20, kGreen}, {20, 35, kWhite}}},
        {"far beyond the frame", "b:平移(20, 20) b:旋转(45) b:缩放(1e5) 图:显示(-4, -4)", {{20, 2, kRed}}},
    });
}

// The half turn sends the text, drawn at (2, 2), up and left from (20, 20) into the top left
// quarter. The quarter turn maps it to x = 20 - y and y = 20 + x, which is the bottom left
// quarter.
TEST(Transform, TextFollowsTheTransform) {
    // Where the lit pixels of 国 lie: the quarter each case puts it in, and none in the others.
    const std::string count = R"(
        local function lit(x0, y0)
            local n = 0
            for y = y0, y0 + 19 do
                for x = x0, x0 + 19 do
                    if kel.graphics.pixel(x, y) ~= -16777216 then n = n + 1 end
                end
            end
            return n
        end
        return lit(0, 0) > 0, lit(20, 0) > 0, lit(0, 20) > 0, lit(20, 20) > 0)";
    struct TextCase {
        const char* what;
        const char* drawing;
        const char* quarters;  // top left, top right, bottom left, bottom right
    };
    const TextCase cases[] = {
        {"untransformed", "b:写字('国', 2, 2, 颜色_红色, 16)", "true false false false"},
        {"translate", "b:平移(20, 20) b:写字('国', 2, 2, 颜色_红色, 16)", "false false false true"},
        {"half turn", "b:平移(20, 20) b:旋转(180) b:写字('国', 2, 2, 颜色_红色, 16)", "true false false false"},
        {"quarter turn", "b:平移(20, 20) b:旋转(90) b:写字('国', 2, 2, 颜色_红色, 16)", "false false true false"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh game for each case, so no transform or drawing carries over from the case
        // before.
        LibraryGame game(false);
        ASSERT_EQ(game.run(std::string("b:渲染开始() b:清屏(颜色_黑色) ") + c.drawing), "");
        EXPECT_EQ(game.run(count), c.quarters);
    }
    // Scaled by 2, the text is as wide as it is at twice the size, give or take its edges.
    LibraryGame game(false);
    // Scans row 8 for the rightmost lit column. At scale 2, size 8 text should end about where
    // size 16 text would.
    EXPECT_EQ(game.run("b:缩放(2) b:写字('国', 0, 0, 颜色_红色, 8) local n = 0 "
                       "for x = 0, 39 do if kel.graphics.pixel(x, 8) ~= -16777216 then n = x end end "
                       "return n >= 12 and n <= 17"),
              "true");
}

TEST(Transform, EveryAngleDraws) {
    // A turned quad's corners mapped back to texels may land a rounding error outside the
    // picture, which SDL refuses: no angle may stop the game.
    LibraryGame game(false);
    // 721 angles, from 0 to 360 in half degrees. An empty result means no angle raised an error.
    EXPECT_EQ(game.run("for 角 = 0, 360, 0.5 do b:渲染开始() b:平移(20, 20) b:旋转(角) "
                       "b:写字('旋转的字', -15, -5, 颜色_红色, 11) 图:显示(-4, -4) 图:缩放显示(-3, 2, 1.5) end"),
              "");
}

TEST(Transform, ScreenAndWorldConvert) {
    LibraryGame game(false);
    EXPECT_EQ(game.run("return b:世界到屏幕(3, 4)"), "3 4");
    // World (3, 4) is scaled by 2 to (6, 8), then moved by (10, 20) to (16, 28).
    EXPECT_EQ(game.run("b:平移(10, 20) b:缩放(2) return b:世界到屏幕(3, 4)"), "16 28");
    // The transform set by the previous run is still in effect, so this inverts it back to (3, 4).
    EXPECT_EQ(game.run("return b:屏幕到世界(16, 28)"), "3 4");
    // Adds a quarter turn to the translate and scale. (1, 0) turns to (0, 1), scales to (0, 2) and
    // moves to (10, 22); the rounding absorbs floating error.
    EXPECT_EQ(game.run("b:旋转(90) local x, y = b:世界到屏幕(1, 0) return math.floor(x + 0.5), math.floor(y + 0.5)"),
              "10 22");
    EXPECT_EQ(game.run("local x, y = b:屏幕到世界(b:世界到屏幕(7, -3)) "
                       "return math.abs(x - 7) < 1e-9 and math.abs(y + 3) < 1e-9"),
              "true");
    // The mouse stays in window coordinates.
    EXPECT_EQ(game.run("return b:鼠标位置() == select(1, kel.input.mouse())"), "true");
    // Nothing to undo with a scale of 0: the point comes back as it is.
    EXPECT_EQ(game.run("b:重置变换() b:缩放(0) return b:屏幕到世界(5, 6)"), "5 6");
}

TEST(Transform, TheSavedStackHasLimits) {
    LibraryGame game(false);
    EXPECT_EQ(game.run("for i = 1, 256 do b:保存变换() end return true"), "true");
    const std::string full = game.run("\nb:保存变换()", "=Game.lua");
    EXPECT_EQ(full.rfind("error: Game.lua:2: 保存变换: 变换已经保存了 256 层", 0), 0u) << full;
    // 256 restores empty the stack again, so one more restore has nothing to take.
    EXPECT_EQ(game.run("for i = 1, 256 do b:恢复变换() end return true"), "true");
    const std::string empty = game.run("b:恢复变换()", "=Game.lua");
    EXPECT_EQ(empty.rfind("error: Game.lua:1: 恢复变换: 没有保存过的变换可以恢复", 0), 0u) << empty;
    // A new frame forgets what was saved.
    EXPECT_EQ(game.run("b:保存变换() b:渲染开始() local ok, why = pcall(b.恢复变换, b) "
                       "return ok, why:find('没有保存过的变换') ~= nil"),
              "false true");
}

TEST(Transform, BadArgumentsNameTheCommand) {
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"b:平移(1)", "Game.lua:1: KEL引擎:平移: 参数 2（dy）应为数值，实际是 nil"},
        {"b:平移('右', 1)", "Game.lua:1: KEL引擎:平移: 参数 1（dx）应为数值，实际是 string"},
        {"b:缩放(0/0)", "Game.lua:1: KEL引擎:缩放: 参数 1（sx）应为有限数值，实际是 nan"},
        {"b:缩放(2, 1/0)", "Game.lua:1: KEL引擎:缩放: 参数 2（sy）应为有限数值，实际是 inf"},
        {"b:旋转()", "Game.lua:1: KEL引擎:旋转: 参数 1（角度）应为数值，实际是 nil"},
        {"b:屏幕到世界(1)", "Game.lua:1: KEL引擎:屏幕到世界: 参数 2（y）应为数值，实际是 nil"},
        {"b:世界到屏幕({}, 1)", "Game.lua:1: KEL引擎:世界到屏幕: 参数 1（x）应为数值，实际是 table"},
        {"b:置裁剪(1, 2, 3)", "Game.lua:1: KEL引擎:置裁剪: 参数 4（高）应为数值，实际是 nil"},
    };
    for (const auto& c : cases) {
        LibraryGame game(false);
        // A fresh game for each call, so an earlier call leaves nothing behind.
        EXPECT_EQ(game.run(c.call, "=Game.lua"), std::string("error: ") + c.error);
    }
}

TEST(Transform, ClippingKeepsDrawingInItsBox) {
    // With a turn, the clip is the screen-aligned box around the turned rectangle. After translate
    // (20, 20) and 45 degrees, the 10 x 10 box has corners near (20, 20), (27.07, 27.07), (12.93,
    // 27.07) and (20, 34.14), so x runs about 13 to 27 and y 20 to 34. The clip stays after the
    // transform is reset.
    checkPixelCases({
        {"shapes", "b:置裁剪(10, 10, 10, 10) b:填充矩形(0, 0, 40, 40, 颜色_红色) b:画线(0, 15, 39, 15, 颜色_绿色)",
         {{10, 10, kRed}, {19, 19, kRed}, {20, 20, kBlack}, {9, 9, kBlack}, {15, 15, kGreen}, {25, 15, kBlack}}},
        {"a picture and text", "b:置裁剪(0, 0, 2, 2) 图:显示(0, 0) b:写字('国国', 0, 0, 颜色_白色, 30)",
         {{5, 1, kBlack}, {1, 5, kBlack}, {20, 20, kBlack}}},
        {"in the transform's coordinates", "b:平移(5, 5) b:缩放(2) b:置裁剪(0, 0, 5, 5) b:填充矩形(0, 0, 40, 40, 颜色_红色)",
         {{5, 5, kRed}, {14, 14, kRed}, {15, 15, kBlack}, {4, 4, kBlack}}},
        {"turned: the box around the turned rectangle",
         "b:平移(20, 20) b:旋转(45) b:置裁剪(0, 0, 10, 10) b:重置变换() b:填充矩形(0, 0, 40, 40, 颜色_红色)",
         {{13, 20, kRed}, {26, 33, kRed}, {12, 25, kBlack}, {27, 25, kBlack}, {20, 19, kBlack}}},
        {"empty", "b:置裁剪(0, 0, 0, 5) b:填充矩形(0, 0, 40, 40, 颜色_红色)", {{0, 0, kBlack}, {20, 20, kBlack}}},
        {"cancelled", "b:置裁剪(0, 0, 1, 1) b:取消裁剪() b:填充矩形(0, 0, 40, 40, 颜色_红色)", {{30, 30, kRed}}},
        {"replaced", "b:置裁剪(0, 0, 5, 5) b:置裁剪(30, 30, 5, 5) b:填充矩形(0, 0, 40, 40, 颜色_红色)",
         {{2, 2, kBlack}, {32, 32, kRed}}},
        {"clearing fills the whole frame", "b:置裁剪(0, 0, 5, 5) b:清屏(颜色_红色)", {{2, 2, kRed}, {30, 30, kRed}}},
    });
}

// 1e200 times 1e200 overflows to infinity, and the later scale of 0 multiplies infinity by zero,
// giving NaN. Every command after that must succeed and draw nothing until the reset.
TEST(Transform, OverflowingTransformsDrawNothing) {
    // Scales whose product overflows leave a transform of infinities and NaN: nothing is drawn,
    // nothing breaks, and a reset brings drawing back.
    checkPixelCases({
        {"scaled past the largest number",
         "b:缩放(1e200) b:缩放(1e200) b:旋转(30) b:缩放(0) b:填充矩形(0, 0, 10, 10, 颜色_红色) b:画圆(5, 5, 5, 颜色_红色, 真) "
         "b:画线(0, 0, 9, 9, 颜色_红色, 3) b:画点(1, 1, 颜色_红色) 图:显示(0, 0) 图:旋转显示(0, 0, 45) "
         "b:写字('国', 0, 0, 颜色_红色) b:置裁剪(0, 0, 10, 10) b:屏幕到世界(1, 1) b:世界到屏幕(1, 1) "
         "b:重置变换() b:取消裁剪() b:画点(30, 30, 颜色_蓝色)",
         {{1, 1, kBlack}, {5, 5, kBlack}, {30, 30, kBlue}}},
        {"scaled to nothing",
         "b:缩放(0) b:填充矩形(0, 0, 10, 10, 颜色_红色) b:画圆(0, 0, 5, 颜色_红色, 真) 图:显示(0, 0) "
         "b:写字('国', 0, 0, 颜色_红色)",
         {{0, 0, kBlack}, {5, 5, kBlack}}},
    });
}

}  // namespace
}  // namespace qmr::test
