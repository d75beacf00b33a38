// The shape commands of the standard library (polygon, polyline, ellipse, arc, rounded
// rectangle), read back from the offscreen frame, and their bad arguments.
#include <string>
#include <vector>

#include "LibraryGame.h"

namespace qmr::test {
namespace {

// Opaque colours packed as 0xAARRGGBB; kGreen has half-intensity green.
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kGreen = 0xFF008000u;

TEST(Shapes, PolygonsAndPolylines) {
    // Each case gives a name, the drawing code, and the pixels {x, y, colour} expected in the
    // frame afterwards.
    checkPixelCases({
        {"concave polygon: the notch stays empty",
         "b:画多边形({5, 5, 35, 5, 35, 35, 25, 35, 25, 15, 15, 15, 15, 35, 5, 35}, 颜色_红色, 真)",
         {{10, 30, kRed}, {30, 30, kRed}, {20, 10, kRed}, {20, 25, kBlack}, {20, 16, kBlack}, {2, 2, kBlack},
          {37, 20, kBlack}}},
        {"a star crossing itself is filled in the middle too",
         "b:画多边形({20, 2, 31, 36, 3, 13, 37, 13, 9, 36}, 颜色_红色, 真)",
         {{20, 20, kRed}, {20, 5, kRed}, {5, 14, kRed}, {5, 30, kBlack}, {20, 37, kBlack}}},
        {"outline of a triangle", "b:画多边形({5, 5, 35, 5, 20, 35}, 颜色_绿色)",
         {{20, 5, kGreen}, {20, 15, kBlack}, {20, 35, kGreen}}},
        {"wide outline of a triangle", "b:画多边形({5, 5, 35, 5, 20, 35}, 颜色_绿色, 假, 4)",
         {{20, 4, kGreen}, {20, 6, kGreen}, {20, 9, kBlack}, {20, 15, kBlack}}},
        {"polyline with width: open, corners joined",
         "b:画折线({5, 10, 35, 10, 35, 30}, 颜色_白色, 4)",
         {{20, 8, kWhite}, {20, 11, kWhite}, {20, 13, kBlack}, {35, 20, kWhite}, {36, 10, kWhite}, {20, 20, kBlack},
          {5, 30, kBlack}}},
        {"thin polyline", "b:画折线({0, 20, 39, 20})", {{10, 20, kWhite}, {10, 21, kBlack}}},
    });
}

TEST(Shapes, EllipsesArcsAndRoundedRectangles) {
    checkPixelCases({
        {"filled ellipse", "b:画椭圆(20, 20, 15, 5, 颜色_红色, 真)",
         {{20, 20, kRed}, {33, 20, kRed}, {20, 23, kRed}, {20, 27, kBlack}, {37, 20, kBlack}, {30, 24, kBlack}}},
        {"ellipse outline", "b:画椭圆(20, 20, 15, 5, 颜色_绿色, 假, 3)",
         {{20, 15, kGreen}, {20, 25, kGreen}, {5, 20, kGreen}, {20, 20, kBlack}, {12, 20, kBlack}}},
        {"pie slice: a quarter", "b:画圆弧(20, 20, 15, 0, 90, 颜色_红色, 真)",
         {{27, 27, kRed}, {22, 33, kRed}, {13, 27, kBlack}, {27, 13, kBlack}, {13, 13, kBlack}}},
        {"pie slice of three quarters", "b:画圆弧(20, 20, 15, 0, 270, 颜色_红色, 真)",
         {{27, 27, kRed}, {13, 27, kRed}, {13, 13, kRed}, {27, 13, kBlack}}},
        {"backwards: the other way round", "b:画圆弧(20, 20, 15, 0, -90, 颜色_红色, 真)",
         {{27, 13, kRed}, {27, 27, kBlack}, {13, 13, kBlack}}},
        {"outline arc: no radii", "b:画圆弧(20, 20, 15, 0, 90, 颜色_绿色, 假, 3)",
         {{30, 30, kGreen}, {35, 21, kGreen}, {21, 35, kGreen}, {27, 20, kBlack}, {20, 20, kBlack}, {9, 9, kBlack}}},
        {"thin outline arc", "b:画圆弧(20, 20, 15, 180, 270, 颜色_绿色)",
         {{5, 19, kGreen}, {10, 9, kGreen}, {30, 30, kBlack}, {20, 20, kBlack}, {35, 20, kBlack}}},
        {"rounded rectangle: the corners cut", "b:画圆角矩形(5, 5, 30, 30, 10, 颜色_红色, 真)",
         {{6, 6, kBlack}, {33, 33, kBlack}, {33, 6, kBlack}, {20, 5, kRed}, {5, 20, kRed}, {9, 9, kRed}, {20, 20, kRed},
          {34, 20, kRed}}},
        {"rounded rectangle outline", "b:画圆角矩形(5, 5, 30, 30, 10, 颜色_绿色, 假, 3)",
         {{20, 5, kGreen}, {5, 20, kGreen}, {20, 20, kBlack}, {6, 6, kBlack}, {8, 8, kGreen}}},
        {"corner radius beyond half the side: a circle", "b:画圆角矩形(10, 10, 20, 20, 99, 颜色_红色, 真)",
         {{20, 20, kRed}, {11, 11, kBlack}, {20, 10, kRed}}},
    });
}

TEST(Shapes, FollowTheTransformClipAndCanvas) {
    checkPixelCases({
        {"turned ellipse", "b:平移(20, 20) b:旋转(90) b:画椭圆(10, 0, 8, 3, 颜色_红色, 真)",
         {{20, 36, kRed}, {20, 23, kRed}, {21, 30, kRed}, {24, 30, kBlack}, {30, 20, kBlack}}},
        {"scaled polygon", "b:缩放(2) b:画多边形({0, 0, 10, 0, 10, 10, 5, 5, 0, 10}, 颜色_红色, 真)",
         {{2, 2, kRed}, {18, 18, kRed}, {10, 16, kBlack}, {22, 5, kBlack}}},
        {"a polyline's width scales", "b:缩放(3) b:画折线({0, 5, 13, 5}, 颜色_白色, 2)",
         {{20, 13, kWhite}, {20, 16, kWhite}, {20, 11, kBlack}, {20, 18, kBlack}}},
        {"an outline of width 1 stays thin when scaled", "b:缩放(2) b:画椭圆(10, 10, 6, 6, 颜色_绿色)",
         {{20, 8, kGreen}, {20, 9, kBlack}, {20, 20, kBlack}}},
        {"a wider outline scales", "b:缩放(2) b:画圆角矩形(2, 2, 16, 16, 3, 颜色_绿色, 假, 2)",
         {{20, 2, kGreen}, {20, 5, kGreen}, {20, 7, kBlack}, {20, 20, kBlack}}},
        {"clipped", "b:置裁剪(0, 0, 20, 40) b:画圆角矩形(0, 0, 40, 40, 4, 颜色_红色, 真)",
         {{10, 10, kRed}, {30, 10, kBlack}}},
        {"into a canvas, drawn at 20, 20",
         "局部 c = 画布.创建(20, 20) b:置画布(c) b:画圆弧(10, 10, 9, 0, 360, 颜色_红色, 真) b:置画布() c:显示(20, 20)",
         {{30, 30, kRed}, {10, 10, kBlack}, {21, 21, kBlack}}},
        {"an overflowing transform draws nothing",
         "b:缩放(1e200) b:缩放(1e200) b:旋转(30) b:画多边形({0, 0, 9, 0, 0, 9}, 颜色_红色, 真) "
         "b:画折线({0, 0, 9, 9}, 颜色_红色, 3) b:画椭圆(5, 5, 5, 3, 颜色_红色, 假, 2) "
         "b:画圆弧(5, 5, 5, 0, 270, 颜色_红色, 真) b:画圆角矩形(0, 0, 9, 9, 2, 颜色_红色, 假, 3) "
         "b:画矩形(0, 0, 9, 9, 颜色_红色, 假, 3) b:画圆(5, 5, 5, 颜色_红色, 假, 3) "
         "b:重置变换() b:画点(30, 30, 颜色_绿色)",
         {{0, 0, kBlack}, {5, 5, kBlack}, {30, 30, kGreen}}},
        {"far away or empty draws nothing",
         "b:画多边形({0, 0, 1e300, 0, 0, 1e300}, 颜色_红色, 真) b:画椭圆(20, 20, 0, 0, 颜色_红色, 真) "
         "b:画多边形({0, 0, 10, 10, 20, 20}, 颜色_红色, 真) b:画折线({5, 5, 5, 5}, 颜色_红色, 1e300)",
         {{0, 0, kBlack}, {10, 10, kBlack}, {20, 20, kBlack}, {5, 5, kBlack}}},
    });
}

TEST(Shapes, RectanglesAndCirclesTakeALineWidth) {
    checkPixelCases({
        {"wide rectangle outline: centred on the edges, square corners", "b:画矩形(10, 10, 20, 20, 颜色_红色, 假, 4)",
         {{8, 8, kRed}, {31, 31, kRed}, {11, 20, kRed}, {7, 20, kBlack}, {13, 20, kBlack}, {20, 20, kBlack}}},
        {"thicker than the rectangle: solid", "b:画矩形(10, 10, 4, 4, 颜色_红色, 假, 6)",
         {{12, 12, kRed}, {7, 7, kRed}, {6, 6, kBlack}}},
        {"turned wide rectangle outline", "b:平移(20, 20) b:旋转(90) b:画矩形(0, 0, 10, 10, 颜色_红色, 假, 2)",
         {{20, 25, kRed}, {19, 25, kRed}, {15, 20, kRed}, {15, 25, kBlack}, {5, 5, kBlack}}},
        {"width 1 is the usual outline", "b:画矩形(10, 10, 20, 20, 颜色_红色, 假, 1)",
         {{10, 20, kRed}, {29, 20, kRed}, {9, 20, kBlack}, {30, 20, kBlack}}},
        {"wide circle: a ring", "b:画圆(20, 20, 12, 颜色_绿色, 假, 4)",
         {{32, 20, kGreen}, {30, 20, kGreen}, {33, 20, kGreen}, {20, 20, kBlack}, {28, 20, kBlack}, {35, 20, kBlack}}},
    });
}

// The red line has alpha 128. Blending twice where segments overlap at the joins would change the
// colour, so the corners must match the straight part.
TEST(Shapes, SeeThroughOutlinesCoverOnce) {
    LibraryGame game(false);
    ASSERT_EQ(game.run("b:渲染开始() b:清屏(颜色_黑色) b:画折线({5, 10, 35, 10, 35, 30, 20, 20}, 取颜色(128, 255, 0, 0), 6)"),
              "");
    const std::uint32_t along = game.pixel(20, 10);
    EXPECT_NE(along, kBlack);
    EXPECT_EQ(hexColour(game.pixel(35, 10)), hexColour(along));
    EXPECT_EQ(hexColour(game.pixel(35, 29)), hexColour(along));
}

// Every message names the command, the argument's number and role, what was expected and the
// actual type or value.
TEST(Shapes, BadArgumentsNameTheCommand) {
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"b:画多边形()", "KEL引擎:画多边形: 参数 1（点表）应为表（{x1, y1, x2, y2, …}），实际是 nil"},
        {"b:画多边形(1, 2, 3)", "KEL引擎:画多边形: 参数 1（点表）应为表（{x1, y1, x2, y2, …}），实际是 number"},
        {"b:画多边形({1, 2, 3, 4})", "KEL引擎:画多边形: 参数 1（点表）至少要有 3 个点，实际只有 2 个"},
        {"b:画多边形({1, 2, 3, 4, 5, 6, 7})", "KEL引擎:画多边形: 参数 1（点表）应是成对的 x, y 数值，实际有 7 个数"},
        {"b:画多边形({1, 2, 3, 4, 5, 0/0})", "KEL引擎:画多边形: 参数 1（点表）第 6 个数应为有限数值，实际是 nan"},
        {"b:画多边形({1, 2, 1/0, 4, 5, 6})", "KEL引擎:画多边形: 参数 1（点表）第 3 个数应为有限数值，实际是 inf"},
        {"b:画多边形({1, 2, '右', 4, 5, 6})", "KEL引擎:画多边形: 参数 1（点表）第 3 个数应为数值，实际是 string"},
        {"b:画多边形({1, 2, 3, 4, 5, 6}, '红')", "KEL引擎:画多边形: 参数 2（颜色）应为数值，实际是 string"},
        {"b:画多边形({1, 2, 3, 4, 5, 6}, 颜色_红色, 假, 0/0)",
         "KEL引擎:画多边形: 参数 4（线宽）应为有限数值，实际是 nan"},
        {"local t = {} for i = 1, 131074 do t[i] = 1 end b:画多边形(t)",
         "KEL引擎:画多边形: 参数 1（点表）最多可有 65536 个点，实际有 65537 个"},
        {"b:画折线({1, 2})", "KEL引擎:画折线: 参数 1（点表）至少要有 2 个点，实际只有 1 个"},
        {"b:画折线({1, 2, 3, 4}, 颜色_红色, '粗')", "KEL引擎:画折线: 参数 3（线宽）应为数值，实际是 string"},
        {"b:画椭圆(1, 2, 3)", "KEL引擎:画椭圆: 参数 4（纵半径）应为数值，实际是 nil"},
        {"b:画椭圆(1, 2, 1/0, 3)", "KEL引擎:画椭圆: 参数 3（横半径）应为有限数值，实际是 inf"},
        {"b:画圆弧(1, 2, 3, 0)", "KEL引擎:画圆弧: 参数 5（结束角）应为数值，实际是 nil"},
        {"b:画圆弧(1, 2, 3, 0/0, 90)", "KEL引擎:画圆弧: 参数 4（起始角）应为有限数值，实际是 nan"},
        {"b:画圆角矩形(1, 2, 3, 4)", "KEL引擎:画圆角矩形: 参数 5（圆角半径）应为数值，实际是 nil"},
        {"b:画圆角矩形(1, 2, 3, 4, 1, 颜色_红色, 真, {})", "KEL引擎:画圆角矩形: 参数 8（线宽）应为数值，实际是 table"},
        {"b:画矩形(1, 2, 3, 4, 颜色_红色, 假, 0/0)", "KEL引擎:画矩形: 参数 7（线宽）应为有限数值，实际是 nan"},
        {"b:画圆(1, 2, 3, 颜色_红色, 假, '粗')", "KEL引擎:画圆: 参数 6（线宽）应为数值，实际是 string"},
    };
    // A new game for every case, so one error leaves nothing behind for the next. The chunk name
    // "=Game.lua" makes the location read "Game.lua:1:".
    for (const auto& c : cases) {
        LibraryGame game(false);
        EXPECT_EQ(game.run(c.call, "=Game.lua"), std::string("error: Game.lua:1: ") + c.error);
    }
}

}  // namespace
}  // namespace qmr::test
