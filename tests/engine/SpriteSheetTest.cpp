// Sprite-sheet frames: 图片:显示格 with a flip, and the class 动画 stepping, looping and ending.
#include <vector>

#include "LibraryGame.h"

namespace qmr::test {
namespace {

// 颜色_绿色 is the web's green, half bright.
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kGreen = 0xFF008000u,
                        kBlue = 0xFF0000FFu;

/// The library with `表`, an 8 x 4 sheet of two 4 x 4 cells: cell 1 red on its left half and
/// blue on its right, cell 2 green on its top half and white below; drawn on a 40 x 40 window.
class SheetGame : public LibraryGame {
public:
    SheetGame() : LibraryGame(false) {
        EXPECT_EQ(run("b = KEL引擎.创建('s', 8, 4) b:清屏(颜色_黑色) "
                      "b:填充矩形(0, 0, 2, 4, 颜色_红色) b:填充矩形(2, 0, 2, 4, 颜色_蓝色) "
                      "b:填充矩形(4, 0, 4, 2, 颜色_绿色) b:填充矩形(4, 2, 4, 2, 颜色_白色) "
                      "assert(b:截图('" + file("sheet.png") + "')) "
                      "b = KEL引擎.创建('t', 40, 40) 表 = 图片.载入('" + file("sheet.png") + "')"),
                  "");
    }
};

TEST(SpriteSheet, CellsDrawFlippedInTheirOwnBox) {
    struct Case {
        const char* drawing;
        std::vector<ExpectedPixel> pixels;
    };
    const Case cases[] = {
        {"表:显示格(10, 10, 4, 4, 1)", {{10, 11, kRed}, {13, 11, kBlue}, {14, 11, kBlack}}},
        {"表:显示格(10, 10, 4, 4, 1, 翻转_无)", {{10, 11, kRed}, {13, 11, kBlue}}},
        {"表:显示格(10, 10, 4, 4, 1, 翻转_水平)", {{10, 11, kBlue}, {13, 11, kRed}, {14, 11, kBlack}, {9, 11, kBlack}}},
        {"表:显示格(10, 10, 4, 4, 1, 翻转_垂直)", {{10, 10, kRed}, {13, 13, kBlue}}},
        {"表:显示格(10, 10, 4, 4, 2)", {{11, 10, kGreen}, {11, 13, kWhite}, {11, 14, kBlack}}},
        {"表:显示格(10, 10, 4, 4, 2, 翻转_垂直)", {{11, 10, kWhite}, {11, 13, kGreen}, {11, 14, kBlack}, {11, 9, kBlack}}},
        {"表:显示格(10, 10, 4, 4, 2, 翻转_水平)", {{11, 10, kGreen}, {11, 13, kWhite}}},
        {"表:显示格(10, 10, 4, 4, 1, 翻转_双向)", {{10, 10, kBlue}, {13, 13, kRed}}},
        {"表:显示格(10, 10, 4, 4, 2, 翻转_双向)", {{10, 10, kWhite}, {13, 13, kGreen}}},
        // An animation shows its frame's cell, flipped as asked.
        {"动画.创建(表, 4, 4, {2, 1}):显示(10, 10, 翻转_垂直)", {{11, 10, kWhite}, {11, 13, kGreen}}},
        {"动画:创建(表, 4, 4, {1}):显示(10, 10)", {{10, 11, kRed}, {13, 11, kBlue}}},
    };
    SheetGame game;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        ASSERT_EQ(game.run(std::string("b:清屏(颜色_黑色) ") + c.drawing), "");
        for (const ExpectedPixel& e : c.pixels)
            EXPECT_EQ(hexColour(game.pixel(e.x, e.y)), hexColour(e.colour)) << "at " << e.x << ", " << e.y;
    }
}

TEST(SpriteSheet, AnimationsStepLoopAndEnd) {
    SheetGame game;
    // Each step shows the frame's place in the list, "!" once the animation has ended.
    ASSERT_EQ(game.run("function 走过(动, ...) local r = {} "
                       "local function 记() r[#r + 1] = 动:当前帧() .. (动:是否结束() and '!' or '') end 记() "
                       "for _, ms in ipairs({...}) do if ms == '重来' then 动:重新开始() else 动:更新(ms) end 记() end "
                       "return table.concat(r, ' ') end"),
              "");
    struct Case {
        const char* animation;
        const char* steps;
        const char* shown;
    };
    const Case cases[] = {
        // Half a frame, then the rest of it; 250 ms is two frames and a half, carried on.
        {"{1, 2, 1}, 100", "50, 50, 250, 50", "1 1 2 1 2"},
        {"{1, 2, 1}, 100", "1e12, 0, -5", "1 2 2 2"},  // 10^10 frames at once, then nothing
        {"{1, 2}", "99, 1", "1 1 2"},                  // 100 ms a frame by default
        {"{2, 1, 2}, 100, 假", "250, 49, 1, 1000, '重来', 1e12", "1 3 3 3! 3! 1 3!"},
        {"{1}, 40, 假", "39, 1", "1 1 1!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " / " + c.steps);
        EXPECT_EQ(game.run(std::string("return 走过(动画.创建(表, 4, 4, ") + c.animation + "), " + c.steps + ")"),
                  c.shown);
    }
    // A looping animation never ends.
    EXPECT_EQ(game.run("local 动 = 动画.创建(表, 4, 4, {1, 2}, 10) 动:更新(1e6) return 动:是否结束()"), "false");
    // An animation keeps its own copy of the frame list.
    EXPECT_EQ(game.run("local 帧 = {1, 2} local 动 = 动画.创建(表, 4, 4, 帧, 10) 帧[2] = nil 动:更新(10) "
                       "return 动:当前帧()"),
              "2");
}

TEST(SpriteSheet, BadArgumentsNameTheCommand) {
    SheetGame game;
    ASSERT_EQ(game.run("走 = 动画.创建(表, 4, 4, {1, 2})"), "");
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"动画.创建(nil, 4, 4, {1})", "动画.创建: 参数 1（图片）应为图片，实际是 nil"},
        {"动画.创建(表, 0, 4, {1})", "动画.创建: 参数 2（格宽）应为正数，实际是 0"},
        {"动画.创建(表, 4, '高', {1})", "动画.创建: 参数 3（格高）应为数值，实际是 string"},
        {"动画.创建(表, 4, 4, {})", "动画.创建: 参数 4（帧序号表）应为至少有一个序号的表，实际是 table"},
        {"动画.创建(表, 4, 4, 3)", "动画.创建: 参数 4（帧序号表）应为至少有一个序号的表，实际是 number"},
        {"动画.创建(表, 4, 4, {1, '二'})", "动画.创建: 参数 4（帧序号表）的第 2 项应为数值，实际是 string"},
        {"动画.创建(表, 4, 4, {1}, -1)", "动画.创建: 参数 5（每帧毫秒）应为正数，实际是 -1"},
        {"走:更新('快')", "动画:更新: 参数 1（毫秒）应为数值，实际是 string"},
        {"走:更新(1/0)", "动画:更新: 参数 1（毫秒）应为有限数值，实际是 inf"},
        {"走:显示(nil, 0)", "动画:显示: 参数 1（x）应为数值，实际是 nil"},
        {"走:显示(0, 0, '横')", "动画:显示: 参数 3（翻转方式）应为数值，实际是 string"},
        {"表:显示格(0, 0, 4, 4)", "图片:显示格: 参数 5（序号）应为数值，实际是 nil"},
        {"表:显示格(0, 0, nil, 4, 1)", "图片:显示格: 参数 3（格宽）应为数值，实际是 nil"},
        {"表:显示格(0, 0, 4, 4, 1, '横')", "图片:显示格: 参数 6（翻转方式）应为数值，实际是 string"},
    };
    for (const auto& c : cases) EXPECT_EQ(game.run(c.call), std::string("error: test:1: ") + c.error);
}

}  // namespace
}  // namespace qmr::test
