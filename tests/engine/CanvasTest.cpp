// Canvases through the standard library: drawing into them, drawing them, clearing, saving, releasing.
#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "LibraryGame.h"

namespace qmr::test {
namespace {

// Drives canvases through the library's script commands and checks the window's pixels afterwards.
// CanvasGame starts every test from a black window and a 20 x 10 canvas `c`, red on its left half
// and blue on its right, and expectPixels reads the window at listed points. Cases cover drawing
// into a canvas until it is unset, showing it by each picture method, clearing, saving and loading
// back, use after release, the frame's end, drawing into itself, lost render targets and bad
// arguments. Each case builds its own CanvasGame, so no canvas or set target carries over from one
// case to the next.
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kGreen = 0xFF008000u,  // 颜色_绿色
                        kBlue = 0xFF0000FFu;

// One window point to check and the 32-bit colour expected there, written in the same form as the
// k constants.
struct Expected {
    int x, y;
    std::uint32_t colour;
};

/// The library game with the window cleared black and `c`, a 20 x 10 canvas: red on its left
/// half, blue on its right half, drawn into it while the window stays black.
class CanvasGame : public LibraryGame {
public:
    CanvasGame() : LibraryGame(false) {
        // An empty result means the setup script ran without error; the last b:置画布() with no
        // argument sends drawing back to the window, which is why the window stays black.
        EXPECT_EQ(run("b:清屏(颜色_黑色) c = 画布.创建(20, 10) b:置画布(c) "
                      "b:填充矩形(0, 0, 10, 10, 颜色_红色) b:填充矩形(10, 0, 10, 10, 颜色_蓝色) b:置画布()"),
                  "");
    }

    void expectPixels(const std::vector<Expected>& pixels) {
        // Checks every point instead of stopping at the first miss, and prints both the colour
        // read and the one expected, in hex.
        for (const Expected& e : pixels)
            EXPECT_TRUE(nearColour(pixel(e.x, e.y), e.colour))
                << "at " << e.x << ", " << e.y << ": " << hexColour(pixel(e.x, e.y)) << " for " << hexColour(e.colour);
    }
};

TEST(Canvas, DrawingGoesIntoTheCanvasUntilItIsUnset) {
    CanvasGame game;
    // Nothing of it reached the window.
    game.expectPixels({{5, 5, kBlack}, {15, 5, kBlack}});
    EXPECT_EQ(game.run("b:填充矩形(0, 0, 2, 2, 颜色_白色)"), "");
    game.expectPixels({{1, 1, kWhite}});
    EXPECT_EQ(game.run("c:显示(0, 20)"), "");
    // Shown at (0, 20), the canvas covers x 0..19 on rows 20..29, red up to x 9 and blue from x
    // 10, while (25, 25) lies right of it and (5, 31) below it; the white corner drawn before
    // stays.
    game.expectPixels({{5, 25, kRed}, {15, 25, kBlue}, {25, 25, kBlack}, {5, 31, kBlack}, {1, 1, kWhite}});
}

TEST(Canvas, EveryDrawingCommandDrawsIntoIt) {
    struct Case {
        const char* what;
        const char* drawing;  // into the canvas `d`, 20 x 20, transparent, shown at (10, 10)
        std::vector<Expected> pixels;
    };
    // Canvas point (x, y) appears at window (x + 10, y + 10): the point at (2, 3) is checked at
    // (12, 13), and the line on canvas row 3 at window row 13, ending at x 29 so x 31 is green.
    // The rectangle at 15 with size 100 is cut to canvas 15..19, window 25..29; `c` shown at (0,
    // 0) covers window rows 10..19 only, so row 25 shows the green window through the transparent
    // part of `d`.
    const Case cases[] = {
        {"清屏 fills the canvas only", "b:清屏(颜色_红色)", {{10, 10, kRed}, {29, 29, kRed}, {9, 9, kGreen}, {30, 30, kGreen}}},
        {"rectangle", "b:填充矩形(5, 5, 4, 4, 颜色_蓝色)", {{16, 16, kBlue}, {14, 14, kGreen}, {20, 20, kGreen}}},
        {"rectangle cut at the canvas edge", "b:填充矩形(15, 15, 100, 100, 颜色_蓝色)",
         {{26, 26, kBlue}, {29, 29, kBlue}, {30, 30, kGreen}, {35, 35, kGreen}}},
        {"line", "b:画线(0, 3, 19, 3, 颜色_白色)", {{15, 13, kWhite}, {15, 14, kGreen}, {31, 13, kGreen}}},
        {"circle", "b:画圆(10, 10, 5, 颜色_蓝色, true)", {{20, 20, kBlue}, {10, 10, kGreen}}},
        {"point", "b:画点(2, 3, 颜色_白色)", {{12, 13, kWhite}, {2, 3, kGreen}}},
        {"picture", "图:显示(1, 1)", {{12, 12, kRed}, {16, 12, kBlue}, {12, 16, kGreen}, {16, 16, kWhite}}},
        {"another canvas", "c:显示(0, 0)", {{15, 15, kRed}, {25, 15, kBlue}, {15, 25, kGreen}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanvasGame game;
        ASSERT_EQ(game.run(std::string("b:清屏(颜色_绿色) d = 画布.创建(20, 20) b:置画布(d) ") + c.drawing +
                           " b:置画布() d:显示(10, 10)"),
                  "");
        game.expectPixels(c.pixels);
    }
}

TEST(Canvas, TextIsWrittenIntoIt) {
    CanvasGame game;
    // The text's pixels are counted: they are in the canvas, not on the window, until it is shown.
    const std::string count = "local n = 0 for y = 0, 39 do for x = 0, 39 do "
                              "if b:取像素(x, y) ~= 颜色_黑色 then n = n + 1 end end end return n";
    ASSERT_EQ(game.run("d = 画布.创建(40, 40) b:置画布(d) b:写字('墨羽', 0, 0, 颜色_白色, 20) b:置画布()"), "");
    EXPECT_EQ(game.run(count), "0");
    ASSERT_EQ(game.run("d:显示(0, 0)"), "");
    // More than 20 non-black pixels after showing tells that text was drawn, without pinning down
    // its exact shape.
    EXPECT_GT(std::stoi(game.run(count)), 20);
}

TEST(Canvas, IsDrawnByEveryPictureMethod) {
    struct Case {
        const char* what;
        const char* drawing;
        std::vector<Expected> pixels;
    };
    // 显示部分 takes a part 4 wide and 10 high from canvas column 8, which straddles red columns 8..9
    // and blue 10..11, so window x 0..1 is red, 2..3 blue and 4 untouched; 缩放显示 by 2 makes the
    // canvas 40 x 20, so red ends at 19 and blue runs 20..39; each flip puts blue at the left
    // edge.
    const Case cases[] = {
        {"显示", "c:显示(5, 5)", {{5, 5, kRed}, {24, 14, kBlue}, {25, 5, kBlack}, {5, 15, kBlack}}},
        {"显示部分", "c:显示部分(0, 0, 8, 0, 4, 10)", {{0, 0, kRed}, {2, 0, kBlue}, {3, 9, kBlue}, {4, 0, kBlack}}},
        {"显示格", "c:显示格(0, 0, 10, 10, 2)", {{0, 0, kBlue}, {9, 9, kBlue}, {10, 0, kBlack}}},
        {"缩放显示", "c:缩放显示(0, 0, 2)", {{19, 19, kRed}, {20, 0, kBlue}, {39, 19, kBlue}, {0, 20, kBlack}}},
        {"翻转显示", "c:翻转显示(0, 0, 翻转_水平)", {{0, 0, kBlue}, {19, 9, kRed}}},
        {"高级显示 flipped and tinted", "c:高级显示(0, 0, 空, 空, 空, 空, 1, 1, 0, 0, 0, 翻转_水平, 取颜色(255, 0, 255, 255))",
         {{0, 0, kBlue}, {19, 0, kBlack}}},
        {"高级显示 turned", "c:高级显示(20, 20, 0, 0, 20, 10, 1, 1, 90)", {{15, 25, kRed}, {15, 35, kBlue}, {25, 25, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanvasGame game;
        ASSERT_EQ(game.run(c.drawing), "");
        game.expectPixels(c.pixels);
    }
}

TEST(Canvas, ClearsWithItsOwnAlpha) {
    CanvasGame game;
    // 清除 with no colour leaves the canvas see-through: after 清屏 the window is green, and both
    // halves of the shown canvas show green; 宽 and 高 still give 20 and 10.
    ASSERT_EQ(game.run("b:清屏(颜色_绿色) c:清除() c:显示(0, 0) return c:宽(), c:高()"), "20 10");
    game.expectPixels({{5, 5, kGreen}, {15, 5, kGreen}});
    ASSERT_EQ(game.run("c:清除(颜色_白色) c:显示(0, 0)"), "");
    // 清除 with a colour fills all 20 x 10 pixels, so (19, 9) is white and (20, 5), one column past
    // it, is green.
    game.expectPixels({{5, 5, kWhite}, {19, 9, kWhite}, {20, 5, kGreen}});
}

TEST(Canvas, SavesAsPngWithItsAlpha) {
    CanvasGame game;
    const std::string path = game.file("画布.png");
    // d is filled red, cleared see-through and given a blue 2 x 2 block at its left, so the saved
    // PNG holds two blue columns and two transparent ones.
    ASSERT_EQ(game.run("d = 画布.创建(4, 2) d:清除(颜色_红色) b:置画布(d) b:清屏(颜色_红色) "
                       "b:置画布() d:清除() b:置画布(d) b:填充矩形(0, 0, 2, 2, 颜色_蓝色) b:置画布() "
                       "return d:保存('" + path + "')"),
              "true");
    ASSERT_EQ(game.run("b:清屏(颜色_绿色) 图2 = 图片.载入('" + path + "') 图2:显示(0, 0) return 图2:宽(), 图2:高()"),
              "4 2");
    // Loaded back over a green window, columns 2..3 show green, so the transparent pixels kept
    // their alpha through the file.
    game.expectPixels({{0, 0, kBlue}, {1, 1, kBlue}, {2, 0, kGreen}, {3, 1, kGreen}});

    // A failed save leaves what stands at the path as it was and says why in Chinese.
    const std::string folder = game.file("文件夹");
    std::filesystem::create_directory(folder);
    const std::string failed = game.run("return c:保存('" + folder + "')");
    // rfind at position 0 tests that the message starts with this text, here the folder's path
    // followed by an opening bracket.
    EXPECT_EQ(failed.rfind("false 画布无法保存: " + folder + "（", 0), 0u) << failed;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(game.run("return c:保存('" + game.file("没有/这里.png") + "')").rfind("false 画布无法保存", 0), 0u);
}

TEST(Canvas, ReleasedCanvasIsAnErrorNeverACrash) {
    struct Case {
        const char* use;
        const char* error;
    };
    const Case cases[] = {
        {"c:显示(0, 0)", "这个画布已经释放，不能再使用"},
        {"c:显示部分(0, 0, 0, 0, 4, 4)", "这个画布已经释放，不能再使用"},
        {"c:高级显示(0, 0, 空, 空, 空, 空, 2, 2)", "这个画布已经释放，不能再使用"},
        {"c:缩放显示(0, 0, 2)", "这个画布已经释放，不能再使用"},
        {"c:清除()", "画布:清除: 这个画布已经释放，不能再使用"},
        {"c:保存('x.png')", "画布:保存: 这个画布已经释放，不能再使用"},
        {"c:宽()", "画布:宽: 这个画布已经释放，不能再使用"},
        {"b:置画布(c)", "置画布: 这个画布已经释放，不能再使用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        CanvasGame game;
        // Releasing twice gives no error, so only use after release is refused.
        ASSERT_EQ(game.run("c:释放() c:释放()"), "");
        const std::string result = game.run(c.use);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        // The drawing methods' messages carry no command prefix while 清除, 保存, 宽 and 置画布 have one,
        // so the message is searched for rather than matched whole.
        EXPECT_NE(result.find(c.error), std::string::npos) << result;
        // The game goes on drawing.
        EXPECT_EQ(game.run("b:填充矩形(0, 0, 4, 4, 颜色_白色)"), "");
        game.expectPixels({{1, 1, kWhite}});
    }
}

TEST(Canvas, ReleasingTheCanvasSetSendsDrawingToTheWindow) {
    CanvasGame game;
    ASSERT_EQ(game.run("b:置画布(c) c:释放() b:填充矩形(0, 0, 4, 4, 颜色_白色) collectgarbage()"), "");
    game.expectPixels({{1, 1, kWhite}});
}

TEST(Canvas, TheFrameIsAlwaysShownFromTheWindow) {
    CanvasGame game;
    // A canvas left set at the end of the frame is unset: the next drawing reaches the window.
    ASSERT_EQ(game.run("b:置画布(c) b:渲染结束() b:渲染开始() b:填充矩形(0, 0, 4, 4, 颜色_白色)"), "");
    game.expectPixels({{1, 1, kWhite}});
    // 取像素 and 截图 read the window while a canvas is set.
    ASSERT_EQ(game.run("b:置画布(c) b:清屏(颜色_绿色)"), "");
    // (1, 1) is still white and (30, 30) still black, so 清屏 went into the canvas while 取像素 read
    // the window.
    game.expectPixels({{1, 1, kWhite}, {30, 30, kBlack}});
    ASSERT_EQ(game.run("return b:截图('" + game.file("shot.png") + "')"), "true");
    ASSERT_EQ(game.run("b:置画布() c:显示(20, 20)"), "");
    game.expectPixels({{25, 25, kGreen}});
}

TEST(Canvas, CannotBeDrawnIntoItself) {
    CanvasGame game;
    const std::string result = game.run("b:置画布(c) c:显示(0, 0)");
    EXPECT_NE(result.find("画布不能画在它自己上面"), std::string::npos) << result;
    ASSERT_EQ(game.run("b:置画布() c:显示(0, 0)"), "");
    game.expectPixels({{5, 5, kRed}});
}

TEST(Canvas, KeepsItsPixelsWhenTheRendererLosesThem) {
    {
        // A switch to full screen and back, then SDL reporting the render targets lost.
        CanvasGame game;
        ASSERT_EQ(game.run("b:置画布(c) b:置全屏(true) b:置全屏(false) b:置画布() "
                           "c:清除(颜色_绿色)"),  // what a lost target would hold
                  "");
        // The reset is pushed before the frame calls run, so those calls meet it; red and blue
        // afterwards can only come from pixels kept before the green clear.
        SDL_Event reset{};
        reset.type = SDL_RENDER_TARGETS_RESET;
        ASSERT_EQ(SDL_PushEvent(&reset), 1);
        ASSERT_EQ(game.run("b:渲染结束() b:渲染开始() b:清屏(颜色_黑色) c:显示(0, 0)"), "");
        game.expectPixels({{5, 5, kRed}, {15, 5, kBlue}});
    }
    {
        // A new window: a new renderer, whose canvas textures are made from the kept pixels.
        CanvasGame game;
        ASSERT_EQ(game.run("b = KEL引擎.创建('again', 60, 30) b:清屏(颜色_黑色) c:显示(30, 0)"), "");
        // The new 60 x 30 window puts `c` at (30, 0): red at x 35, blue at 45, and (5, 5) left
        // black.
        game.expectPixels({{35, 5, kRed}, {45, 5, kBlue}, {5, 5, kBlack}});
    }
    {
        // Lost with no copy kept: the canvas comes back transparent, not with stale pixels.
        CanvasGame game;
        // This case differs from the first only in skipping the full-screen round trip before the
        // reset.
        SDL_Event reset{};
        reset.type = SDL_RENDER_TARGETS_RESET;
        ASSERT_EQ(SDL_PushEvent(&reset), 1);
        ASSERT_EQ(game.run("b:渲染结束() b:渲染开始() b:清屏(颜色_绿色) c:显示(0, 0)"), "");
        game.expectPixels({{5, 5, kGreen}});
    }
}

TEST(Canvas, RefusesBadArgumentsNamingTheCommand) {
    struct Case {
        const char* call;
        const char* error;
    };
    // 16384 x 16384 passes each side's range yet makes 268435456 pixels, twice the 134217728
    // allowed, so the error falls on the second parameter; the last case closes the window first.
    const Case cases[] = {
        {"画布.创建(0, 10)", "创建: 参数 1（宽）应为 1 到 16384 之间的整数（像素），实际是 0"},
        {"画布.创建(10, -3)", "创建: 参数 2（高）应为 1 到 16384 之间的整数（像素），实际是 -3"},
        {"画布.创建(10.5, 3)", "创建: 参数 1（宽）应为 1 到 16384 之间的整数（像素），实际是 10.5"},
        {"画布.创建(16385, 3)", "创建: 参数 1（宽）应为 1 到 16384 之间的整数（像素），实际是 16385"},
        {"画布.创建(16384, 16384)", "创建: 参数 2（高）使画布太大：16384×16384，最多 134217728 个像素"},
        {"画布.创建(0/0, 3)", "创建: 参数 1（宽）应为有限数值，实际是 nan"},
        {"画布.创建('宽', 3)", "创建: 参数 1（宽）应为数值，实际是 string"},
        {"画布.创建(10)", "创建: 参数 2（高）应为数值，实际是 nil"},
        {"b:置画布(图)", "置画布: 参数 1（画布）应为画布，实际是 userdata"},
        {"b:置画布(3)", "置画布: 参数 1（画布）应为画布，实际是 number"},
        {"c:清除('红')", "清除: 参数 1（颜色）应为数值，实际是 string"},
        {"c:保存()", "保存: 参数 1（文件名）应为文本，实际是 nil"},
        {"b:关闭窗口() 画布.创建(4, 4)", "请先创建游戏窗口"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        CanvasGame game;
        const std::string result = game.run(c.call);
        EXPECT_NE(result.find(c.error), std::string::npos) << result;
    }
}

TEST(Canvas, EveryDeclaredMethodExists) {
    // The library declares the picture methods a canvas takes over; each must reach a function.
    std::ifstream file(QMR_SOURCE_DIR "/resources/lib/core.lua");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Captures each name between "--*1*画布*" and the next asterisk in core.lua; each must be a
    // function field of 画布.
    const std::regex declaration(R"(--\*1\*画布\*([^*]+)\*)");
    int declared = 0;
    LibraryGame game(false);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it) {
        ++declared;
        const std::string name = (*it)[1];
        EXPECT_EQ(game.run("return type(画布['" + name + "'])"), "function") << name;
    }
    // Guards against an unreadable file or a pattern that matches nothing, either of which would
    // let the loop pass with no checks.
    EXPECT_GT(declared, 0);
}

}  // namespace
}  // namespace qmr::test
