// kel.graphics on the offscreen frame: shapes, blending, colours, pixels and screenshots.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <vector>

#include "GameState.h"

namespace qmr::test {
namespace {

// Colours as 0xAARRGGBB; the scripts pass the same values as signed numbers, so -65536 is kRed,
// -16711936 kGreen, -16776961 kBlue, -1 kWhite and -16777216 kBlack.
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u,
                        kBlue = 0xFF0000FFu;

// One pixel to check: its position on the frame and the colour it should read, compared through
// nearColour with a tolerance of 3 in each part.
struct Expected {
    int x, y;
    std::uint32_t colour;
};

TEST(Graphics, ShapesLandOnTheirPixels) {
    struct Case {
        const char* what;
        const char* drawing;
        std::vector<Expected> pixels;
    };
    // Negative sizes count back from the corner: (30, 20, -20, -10) covers x 10 to 29 and y 10 to
    // 19, the same pixels as the first case. A width-6 line at y 20 covers 18 and 21 but not 25.
    // Alpha 128 red over black reads 0xFF800000.
    const Case cases[] = {
        {"filled rectangle", "kel.graphics.rectangle(10, 10, 20, 10, -65536, true)",
         {{10, 10, kRed}, {29, 19, kRed}, {30, 15, kBlack}, {15, 20, kBlack}, {9, 9, kBlack}}},
        {"rectangle with negative size", "kel.graphics.rectangle(30, 20, -20, -10, -65536, true)",
         {{10, 10, kRed}, {29, 19, kRed}, {31, 15, kBlack}}},
        {"outline rectangle", "kel.graphics.rectangle(10, 10, 20, 10, -16711936)",
         {{10, 15, kGreen}, {29, 15, kGreen}, {20, 10, kGreen}, {20, 19, kGreen}, {20, 15, kBlack}}},
        {"filled circle", "kel.graphics.circle(50, 40, 10, -16776961, true)",
         {{50, 40, kBlue}, {57, 40, kBlue}, {50, 33, kBlue}, {62, 40, kBlack}, {58, 48, kBlack}}},
        {"outline circle", "kel.graphics.circle(50, 40, 10, -16776961)",
         {{50, 40, kBlack}, {55, 40, kBlack}, {60, 40, kBlue}, {40, 40, kBlue}, {50, 30, kBlue}}},
        {"thin line", "kel.graphics.line(0, 5, 99, 5, -1)", {{0, 5, kWhite}, {50, 5, kWhite}, {50, 6, kBlack}}},
        {"thick line", "kel.graphics.line(10, 20, 90, 20, -1, 6)",
         {{50, 18, kWhite}, {50, 21, kWhite}, {50, 25, kBlack}, {5, 20, kBlack}}},
        {"point", "kel.graphics.point(3, 4, -65536)", {{3, 4, kRed}, {4, 4, kBlack}, {3, 3, kBlack}}},
        {"half transparent red over black", "kel.graphics.rectangle(0, 0, 10, 10, kel.graphics.argb(128, 255, 0, 0), true)",
         {{5, 5, 0xFF800000u}}},
        {"half transparent blue over white",
         "kel.graphics.clear(-1) kel.graphics.rectangle(0, 0, 10, 10, kel.graphics.argb(128, 0, 0, 255), true)",
         {{5, 5, 0xFF7F7FFFu}, {15, 5, kWhite}}},
        {"clear ignores the colour's alpha", "kel.graphics.clear(kel.graphics.argb(0, 72, 61, 139))",
         {{0, 0, 0xFF483D8Bu}, {99, 79, 0xFF483D8Bu}}},
        {"outside the frame reads 0", "", {{-1, 0, 0}, {100, 0, 0}, {0, 80, 0}}},
        // Shapes reaching far outside the frame show the part inside it.
        {"line across", "kel.graphics.line(-1e6, 5, 1e6, 5, -1)", {{0, 5, kWhite}, {99, 5, kWhite}, {50, 6, kBlack}}},
        {"thick line across", "kel.graphics.line(-1e6, 20, 1e6, 20, -1, 6)",
         {{50, 18, kWhite}, {0, 21, kWhite}, {99, 21, kWhite}, {50, 25, kBlack}}},
        {"filled circle around the frame", "kel.graphics.circle(50, 40, 1e5, -65536, true)",
         {{0, 0, kRed}, {99, 79, kRed}}},
        {"outline circle around the frame", "kel.graphics.circle(50, 40, 1e5, -65536)", {{50, 40, kBlack}}},
        {"rectangle around the frame", "kel.graphics.rectangle(-1e6, -1e6, 2e6, 2e6, -65536, true)",
         {{0, 0, kRed}, {99, 79, kRed}}},
        {"outline rectangle reaching out", "kel.graphics.rectangle(10, 10, 1e6, 1e6, -16711936)",
         {{10, 50, kGreen}, {50, 10, kGreen}, {50, 50, kBlack}}},
        {"beyond reach", "kel.graphics.rectangle(-1e8, -1e8, 2e8, 2e8, -65536, true)", {{50, 40, kBlack}}},
    };
    // Each case gets a fresh state and its own 100 by 80 window cleared to black, so no case sees
    // another's drawing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState game;
        // An empty result means the drawing ran without error and returned nothing.
        ASSERT_EQ(game.run(std::string("kel.window.open('shapes', 100, 80) kel.graphics.clear(-16777216) ") +
                           c.drawing),
                  "");
        // On a mismatch the message gives the position, the colour read and the colour expected,
        // both in hex.
        for (const Expected& e : c.pixels)
            EXPECT_TRUE(nearColour(game.pixel(e.x, e.y), e.colour))
                << "at " << e.x << ", " << e.y << ": " << hexColour(game.pixel(e.x, e.y)) << " for "
                << hexColour(e.colour);
    }
}

TEST(Graphics, ColourNumbersAreTheEnginesOwn) {
    GameState game;
    // The script's colour must match what Kel_110 returns for the same four parts.
    EXPECT_EQ(game.run("return kel.graphics.argb(255, 72, 61, 139)"), std::to_string(Kel_110(255, 72, 61, 139)));
    // -12042869 read as unsigned is 4282924427, which is 0xFF483D8B: alpha 255, red 72, green 61,
    // blue 139.
    EXPECT_EQ(game.run("return kel.graphics.argb(255, 72, 61, 139)"), "-12042869");
    EXPECT_EQ(game.run("return kel.graphics.components(-12042869)"), "255 72 61 139");
    // Any number is taken modulo 2^32: the unsigned spelling is the same colour.
    EXPECT_EQ(game.run("return kel.graphics.components(4294967295)"), "255 255 255 255");
    // 2^32 + 5 wraps to 5, which leaves only blue set, to 5.
    EXPECT_EQ(game.run("return kel.graphics.components(2^32 + 5)"), "0 0 0 5");
    // Components are 0 to 255, their fractions dropped (a wrong one is refused, see GameLineErrors).
    EXPECT_EQ(game.run("return kel.graphics.argb(255, 72.5, 61.01, 139.9)"), "-12042869");
}

TEST(Graphics, EachDrawingHasItsOwnColourAcrossWindows) {
    // The draw colour is handed to SDL only when it changes: a new window's renderer starts
    // black however the last one was left, and clearing does not leave its colour behind.
    GameState game;
    // Window b replaces a and is drawn in red. The clear uses blue with alpha 0 and still fills
    // the frame blue, which hides the red point at (10, 10). The transparent point at (2, 2)
    // changes nothing. The white outline circle of radius 5 passes through (15, 10), and the white
    // square covers (6, 6).
    EXPECT_EQ(game.run("kel.window.open('a', 20, 20) kel.graphics.rectangle(0, 0, 5, 5, -65536, true) "
                       "kel.window.open('b', 20, 20) kel.graphics.rectangle(0, 0, 5, 5, -65536, true) "
                       "kel.graphics.point(10, 10, -65536) "
                       "kel.graphics.clear(kel.graphics.argb(0, 0, 0, 255)) kel.graphics.point(1, 1, -16776961) "
                       "kel.graphics.point(2, 2, kel.graphics.argb(0, 0, 0, 255)) kel.graphics.circle(10, 10, 5, -1) "
                       "kel.graphics.rectangle(5, 5, 2, 2, -1, true)"),
              "");
    EXPECT_EQ(game.pixel(1, 1), kBlue);
    EXPECT_EQ(game.pixel(2, 2), kBlue) << "a transparent point leaves the blue frame";
    EXPECT_EQ(game.pixel(15, 10), kWhite);
    EXPECT_EQ(game.pixel(6, 6), kWhite);
    EXPECT_EQ(game.pixel(10, 10), kBlue);
}

TEST(Graphics, ScreenshotSavesTheCurrentFrame) {
    GameState game;
    const std::string path = game.file("shot.png");
    EXPECT_EQ(game.run("kel.window.open('shot', 40, 30) kel.graphics.clear(-12042869) "
                       "kel.graphics.rectangle(0, 0, 10, 10, -65536, true) return kel.graphics.screenshot('" +
                       path + "')"),
              "true");
    // The saved file is read back and converted to ARGB8888, so its pixels compare directly with
    // the 0xAARRGGBB constants.
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 40);
    EXPECT_EQ(shot->h, 30);
    const auto* pixels = static_cast<const std::uint32_t*>(shot->pixels);
    // pitch counts bytes per row; four bytes per pixel gives the row stride in pixels.
    const int stride = shot->pitch / 4;
    EXPECT_EQ(pixels[5 * stride + 5], kRed);
    // (30, 20) lies outside the red square, so it shows the clear colour -12042869, which is
    // 0xFF483D8B.
    EXPECT_EQ(pixels[20 * stride + 30], 0xFF483D8Bu);
    SDL_FreeSurface(shot);

    // A path in a folder that does not exist must return false followed by a message. The prefix
    // check uses rfind at 0, and a length above 6 means the message after "false " is not empty.
    const std::string failed = game.run("return kel.graphics.screenshot('" + game.file("no/such/folder/x.png") + "')");
    EXPECT_EQ(failed.rfind("false ", 0), 0u) << failed;
    EXPECT_GT(failed.size(), 6u);
    // What is no file is refused rather than waited for or written through.
    ASSERT_EQ(::mkfifo(game.file("pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(game.run("return kel.graphics.screenshot('" + game.file("pipe.png") + "')"),
              "false 是一个命名管道，不是普通文件");
}

TEST(Graphics, WindowReplacedAndClosed) {
    GameState game;
    // With no arguments the window opens at 800 by 600.
    EXPECT_EQ(game.run("kel.window.open() return kel.window.size()"), "800 600");
    EXPECT_EQ(game.run("kel.window.open('again', 320, 200) return kel.window.isOpen(), kel.window.size()"),
              "true 320 200");
    // Changing the title, fullscreen or mouse leaves the reported size at 320 by 200.
    EXPECT_EQ(game.run("kel.window.setTitle('标题') kel.window.setFullscreen(true) kel.window.showMouse(false) "
                       "return kel.window.size()"),
              "320 200");
    // A second close is harmless; with no window the size reads 0 0.
    EXPECT_EQ(game.run("kel.window.close() kel.window.close() return kel.window.isOpen(), kel.window.size()"),
              "false 0 0");
    // Reading a pixel with no window gives 0, the same as reading outside the frame.
    EXPECT_EQ(game.run("return kel.graphics.pixel(1, 1)"), "0");
    // Drawing with no window raises the engine's error, placed at the test chunk's line.
    EXPECT_EQ(game.run("kel.graphics.clear(-1)"), "error: test:1: 请先创建游戏窗口（KEL引擎.创建）");
    // The state closes with its window open.
    EXPECT_EQ(game.run("kel.window.open('left open', 50, 50)"), "");
}

}  // namespace
}  // namespace qmr::test
