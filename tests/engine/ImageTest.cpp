// kel.image: loading, drawing whole, in part, scaled, turned, flipped and tinted; errors.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "GameState.h"

namespace qmr::test {
namespace {

// Each colour is ARGB with alpha 0xFF. Lua sees a pixel as a signed 32-bit number, so kBlack
// (0xFF000000) is the -16777216 that the scripts below clear with and compare against.
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u,
                        kBlue = 0xFF0000FFu;

/// Writes an 8 x 8 PNG in four quadrants: red top left, blue top right, green bottom left,
/// white bottom right.
void writeQuadrants(const std::string& path) {
    // The surface uses the same ARGB8888 layout as the constants above, so SDL_FillRect can take
    // them directly as pixel values.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    const struct {
        SDL_Rect area;
        std::uint32_t colour;
    } quadrants[] = {{{0, 0, 4, 4}, kRed}, {{4, 0, 4, 4}, kBlue}, {{0, 4, 4, 4}, kGreen}, {{4, 4, 4, 4}, kWhite}};
    // Each entry fills one 4 x 4 quadrant. Together the four entries cover all 64 pixels, so no
    // pixel is left unset.
    for (const auto& q : quadrants) SDL_FillRect(surface, &q.area, q.colour);
    // IMG_SavePNG returns 0 on success. On failure, IMG_GetError supplies the reason for the
    // message.
    ASSERT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
}

// One pixel to check: its position in the frame and the colour it should have there.
struct Expected {
    int x, y;
    std::uint32_t colour;
};

/// Draws the four-colour picture with `arguments` (after the picture) on a black 40 x 40
/// frame and checks `pixels`.
void expectDrawn(const std::string& arguments, const std::vector<Expected>& pixels) {
    // Every call gets a fresh GameState, so no window, picture or drawing carries over from one
    // case to the next.
    GameState game;
    writeQuadrants(game.file("q.png"));
    ASSERT_EQ(game.run("kel.window.open('image', 40, 40) kel.graphics.clear(-16777216) "
                       "local image = kel.image.load('" + game.file("q.png") + "') "
                       "kel.image.draw(image, " + arguments + ")"),
              "");
    // Each expected pixel is checked on its own. A failure prints both colours in hex, so one
    // wrong quadrant doesn't hide the others.
    for (const Expected& e : pixels)
        EXPECT_TRUE(nearColour(game.pixel(e.x, e.y), e.colour))
            << "at " << e.x << ", " << e.y << ": " << hexColour(game.pixel(e.x, e.y)) << " for " << hexColour(e.colour);
}

// The picture is placed at (10, 10), so an unscaled draw covers x and y from 10 to 17. Red spans
// 10 to 13 and blue 14 to 17, so (16, 11) is blue and (18, 11) is black. Scaled by 2, red spans 10
// to 17 and (27, 27) falls outside the 16 x 16 result. At alpha 128 over black, red comes out at
// about half strength, 0x80. Tinting by pure green zeroes red and blue, so the red quadrant turns
// black while white turns green.
TEST(Image, DrawsWholePartScaledTurnedFlippedAndTinted) {
    struct Case {
        const char* what;
        const char* arguments;  // after "image, 10, 10"
        std::vector<Expected> pixels;
    };
    const Case cases[] = {
        {"whole", "", {{11, 11, kRed}, {16, 11, kBlue}, {11, 16, kGreen}, {16, 16, kWhite}, {18, 11, kBlack}}},
        {"sub-image", ", 4, 4, 4, 4", {{11, 11, kWhite}, {13, 13, kWhite}, {15, 11, kBlack}, {11, 15, kBlack}}},
        {"source width only", ", 4, 0, 4", {{11, 11, kBlue}, {11, 16, kWhite}, {15, 11, kBlack}}},
        {"part reaching outside the picture", ", -4, 0, 8, 8",
         {{11, 11, kBlack}, {15, 11, kRed}, {15, 16, kGreen}, {19, 11, kBlack}}},
        {"scaled twice", ", nil, nil, nil, nil, 2, 2",
         {{11, 11, kRed}, {17, 17, kRed}, {25, 11, kBlue}, {25, 25, kWhite}, {27, 27, kBlack}}},
        {"scaled on one axis", ", nil, nil, nil, nil, 2", {{17, 11, kRed}, {25, 16, kWhite}, {11, 19, kBlack}}},
        {"flipped horizontally", ", nil, nil, nil, nil, 1, 1, 0, 0, 0, 1", {{11, 11, kBlue}, {16, 11, kRed}, {11, 16, kWhite}}},
        {"flipped vertically", ", nil, nil, nil, nil, 1, 1, 0, 0, 0, 2", {{11, 11, kGreen}, {16, 16, kBlue}}},
        {"flipped both ways", ", nil, nil, nil, nil, 1, 1, 0, 0, 0, 3", {{11, 11, kWhite}, {16, 16, kRed}}},
        {"negative scale mirrors", ", nil, nil, nil, nil, -1, 1", {{11, 11, kBlue}, {16, 11, kRed}}},
        // A quarter turn clockwise about the top left corner: the picture swings to the left of x.
        {"turned about its corner", ", nil, nil, nil, nil, 1, 1, 90",
         {{8, 11, kRed}, {8, 16, kBlue}, {3, 11, kGreen}, {3, 16, kWhite}, {11, 11, kBlack}}},
        {"turned about its centre", ", nil, nil, nil, nil, 1, 1, 180, 4, 4",
         {{11, 11, kWhite}, {16, 11, kGreen}, {11, 16, kBlue}, {16, 16, kRed}}},
        {"tinted green", ", nil, nil, nil, nil, 1, 1, 0, 0, 0, 0, kel.graphics.argb(255, 0, 255, 0)",
         {{11, 11, kBlack}, {16, 16, kGreen}, {11, 16, kGreen}}},
        {"half transparent", ", nil, nil, nil, nil, 1, 1, 0, 0, 0, 0, kel.graphics.argb(128, 255, 255, 255)",
         {{11, 11, 0xFF800000u}, {16, 16, 0xFF808080u}}},
    };
    // Every case keeps the position 10, 10, so the arguments in the table only need to hold what
    // follows it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectDrawn(std::string("10, 10") + c.arguments, c.pixels);
    }
}

// Each case draws the picture 800 x 800 starting at -390, so only a 40 x 40 window near its middle
// is visible. In "its corner in the frame", the red quadrant starts at (20, 20) and covers the
// rest of the frame. That is why (25, 25) is red and (19, 19) is still black.
TEST(Image, PicturesFarLargerThanTheFrameShowTheirVisiblePart) {
    // Scaled 100 times, the 8 x 8 picture is 800 x 800: its centre, where the four colours
    // meet, is at (10, 10) of the 40 x 40 frame.
    struct Case {
        const char* what;
        const char* arguments;  // after "image"
        std::vector<Expected> pixels;
    };
    const Case cases[] = {
        {"scaled", "-390, -390, nil, nil, nil, nil, 100, 100",
         {{5, 5, kRed}, {15, 5, kBlue}, {5, 15, kGreen}, {15, 15, kWhite}, {39, 39, kWhite}}},
        {"flipped", "-390, -390, nil, nil, nil, nil, 100, 100, 0, 0, 0, 1",
         {{5, 5, kBlue}, {15, 5, kRed}, {5, 15, kWhite}, {15, 15, kGreen}}},
        {"mirrored by a negative scale", "-390, -390, nil, nil, nil, nil, -100, 100",
         {{5, 5, kBlue}, {15, 5, kRed}, {5, 15, kWhite}, {15, 15, kGreen}}},
        {"turned about its centre", "-390, -390, nil, nil, nil, nil, 100, 100, 180, 400, 400",
         {{5, 5, kWhite}, {15, 15, kRed}, {15, 5, kGreen}, {5, 15, kBlue}}},
        {"turned a quarter", "-390, -390, nil, nil, nil, nil, 100, 100, 90, 400, 400",
         {{5, 5, kGreen}, {15, 5, kRed}, {5, 15, kWhite}, {15, 15, kBlue}}},
        {"a part of it", "-390, -390, 4, 0, 4, 8, 100, 100", {{5, 5, kBlue}, {5, 15, kWhite}, {15, 15, kBlack}}},
        {"its corner in the frame", "20, 20, nil, nil, nil, nil, 100, 100", {{25, 25, kRed}, {19, 19, kBlack}}},
    };
    // Here the position differs from case to case, so it is part of each case's arguments.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectDrawn(c.arguments, c.pixels);
    }
}

// The picture is loaded by the relative path 'pictures/q.png'. The WorkingFolder built from the
// game's folder is what this load depends on.
TEST(Image, LoadsFromTheWorkingFolderBeforeAndAcrossWindows) {
    GameState game;
    std::filesystem::create_directory(game.file("pictures"));
    writeQuadrants(game.file("pictures/q.png"));
    const WorkingFolder here(game.folder.path());
    // Loaded before any window, drawn in one, then in its replacement.
    EXPECT_EQ(game.run("image = kel.image.load('pictures/q.png') return kel.image.size(image)"), "8 8");
    // (1, 1) is in the red quadrant and (5, 5) in the white one. The cast turns kRed (0xFFFF0000)
    // into -65536, which is how the Lua side prints it.
    EXPECT_EQ(game.run("kel.window.open('a', 20, 20) kel.image.draw(image, 0, 0) return kel.graphics.pixel(1, 1)"),
              std::to_string(static_cast<std::int32_t>(kRed)));
    EXPECT_EQ(game.run("kel.window.open('b', 20, 20) kel.image.draw(image, 0, 0) return kel.graphics.pixel(5, 5)"),
              std::to_string(static_cast<std::int32_t>(kWhite)));
    // Freed now: it draws nothing and measures nothing; the collector has nothing left to do.
    EXPECT_EQ(game.run("kel.graphics.clear(-16777216) kel.image.free(image) kel.image.draw(image, 0, 0) "
                       "local w, h = kel.image.size(image) image = nil collectgarbage() "
                       "return w, h, kel.graphics.pixel(1, 1)"),
              "0 0 -16777216");
}

// Each file is loaded only to read its size. The dimensions in the table are the ones each decoder
// is expected to report.
TEST(Image, EveryFormatLoadsThroughItsOwnDecoder) {
    struct Case {
        const char* file;  // in tests/data/pictures
        int width, height;
    };
    const Case cases[] = {
        {"picture.png", 37, 23}, {"picture.jpg", 37, 23}, {"progressive.jpg", 37, 23}, {"picture.gif", 37, 23},
        {"picture.bmp", 37, 23}, {"os2.bmp", 37, 23},       {"picture.tga", 37, 23},      {"picture.ico", 37, 23},
        {"picture.cur", 37, 23}, {"picture.pcx", 37, 23},   {"picture.ppm", 37, 23},      {"picture.pgm", 37, 23},
        {"picture.pbm", 37, 23}, {"picture.tif", 37, 23},   {"picture.xpm", 37, 23},      {"picture.svg", 37, 23},
        {"lossy.webp", 37, 23},  {"lossless.webp", 37, 23}, {"picture.qoi", 2, 2},        {"picture.xv", 2, 2},
        {"picture.lbm", 16, 2},  // its rows rounded up to 16 pixels, as the decoder makes them
    };
    // A single GameState serves every format, since loading and measuring need no window.
    GameState game;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // QMR_TEST_DATA_DIR is a string literal, so it joins "/pictures/" at compile time before
        // being appended to the std::string.
        EXPECT_EQ(game.run(std::string("return kel.image.size(kel.image.load('") + QMR_TEST_DATA_DIR "/pictures/" +
                           c.file + "'))"),
                  std::to_string(c.width) + " " + std::to_string(c.height));
    }
}

// Each file only carries a header, or is not a file at all. Each case expects the exact reason
// text after the path.
TEST(Image, PicturesOverTheLimitsOrNotFilesAreRefusedBeforeDecoding) {
    GameState game;
    std::string header = "\x89PNG\r\n\x1a\n";
    // The length is given explicitly because the bytes contain NULs, which would end a plain C
    // string early. The same holds for the lengths on the TGA and GIF strings below.
    header += std::string("\0\0\0\x0dIHDR\0\0\x5d\xc0\0\0\x5d\xc0\x08\x06\0\0\0", 21);
    game.folder.write("wide.png", header);  // 24000 x 24000
    game.folder.write("huge.tga", std::string("\0\0\x0a", 3) + std::string(9, '\0') + "\xff\xff\xff\xff\x20\x08" +
                                      std::string(100, '\0'));
    game.folder.write("huge.gif", std::string("GIF89a\xff\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 29));
    // This SVG states its size only in its width and height attributes and has no content.
    game.folder.write("huge.svg", "<svg width='100000' height='100000'></svg>");
    std::filesystem::create_directory(game.file("folder.png"));
    // A named pipe with a picture's extension. ASSERT stops the test if the system cannot make
    // one.
    ASSERT_EQ(::mkfifo(game.file("pipe.png").c_str(), 0600), 0);
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"wide.png", "图片太大：24000×24000，最大 16384×16384"},
        {"huge.tga", "图片太大：65535×65535，最大 16384×16384"},
        {"huge.gif", "图片太大：65535×65535，最大 16384×16384"},
        {"huge.svg", "图片太大：100000×100000，最大 16384×16384"},
        {"folder.png", "是一个目录"},
        {"pipe.png", "是一个命名管道，不是普通文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The expected error puts the full path first, then the reason in full-width parentheses.
        EXPECT_EQ(game.run("kel.image.load('" + game.file(c.file) + "')"),
                  "error: test:1: 图片无法加载：" + game.file(c.file) + "（" + c.reason + "）");
    }
}

TEST(Image, MissingOrDamagedFileIsNamed) {
    GameState game;
    game.folder.write("broken.png", "not a picture");
    // A missing file is named exactly as the script gave it, here a bare relative name.
    EXPECT_EQ(game.run("kel.image.load('nothere.png')"), "error: test:1: 图片无法加载：nothere.png（找不到这个文件）");
    EXPECT_EQ(game.run("kel.image.load('" + game.file("broken.png") + "')"),
              "error: test:1: 图片无法加载：" + game.file("broken.png") + "（不支持这种格式）");
    // Drawing a picture needs a window.
    writeQuadrants(game.file("q.png"));
    // This GameState never opens a window. The load itself succeeds, so the error shown comes from
    // drawing.
    EXPECT_EQ(game.run("kel.image.draw(kel.image.load('" + game.file("q.png") + "'), 0, 0)"),
              "error: test:1: 请先创建游戏窗口（KEL引擎.创建）");
}

}  // namespace
}  // namespace qmr::test
