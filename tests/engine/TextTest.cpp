// kel.text: Chinese text drawn with the fontconfig font, measured, and another font chosen.
#include <sys/stat.h>

#include "GameState.h"

namespace qmr::test {
namespace {

TEST(Text, ChineseTextIsDrawnInItsColourInsideItsBox) {
    // The window is cleared to black (-16777216 is 0xFF000000 as a signed 32-bit value), and the
    // text is drawn in yellow at (10, 10) at size 24. The script returns the width of that string
    // and the height of a line at that size, which then mark out the box its pixels must stay in.
    GameState game;
    const std::string measured = game.run(
        "kel.window.open('text', 200, 60) kel.graphics.clear(-16777216) "
        "kel.text.draw('你好，世界', 10, 10, kel.graphics.argb(255, 255, 255, 0), 24) "
        "return kel.text.width('你好，世界', 24), kel.text.height(24)");
    int width = 0, height = 0;
    // run returns the script's values separated by a space, so sscanf must read two integers.
    // Anything else means the script failed, and the output is printed.
    ASSERT_EQ(std::sscanf(measured.c_str(), "%d %d", &width, &height), 2) << measured;
    // 你好，世界 has five characters, counting the full-width comma. At size 24 the width must be more
    // than four characters' worth and still fit in the 190 pixels right of x = 10.
    EXPECT_GT(width, 24 * 4);
    EXPECT_LT(width, 200 - 10);
    EXPECT_GE(height, 24);
    int yellow = 0, elsewhere = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const std::uint32_t colour = game.pixel(x, y);
            // Black is the cleared background and is skipped. Other colours inside the box that
            // are not exactly yellow, such as blended edges, count as neither yellow nor
            // elsewhere.
            if (colour == 0xFF000000u) continue;
            const bool inside = x >= 10 && x < 10 + width && y >= 10 && y < 10 + height;
            if (!inside) ++elsewhere;
            else if (colour == 0xFFFFFF00u) ++yellow;
        }
    EXPECT_GT(yellow, 50);
    EXPECT_EQ(elsewhere, 0);
}

TEST(Text, WidthsGrowWithTheTextAndTheSize) {
    GameState game;
    // The multi-line case shows that width is the widest line, not the sum of the lines. height()
    // with no size equals height(16). A number passed as text still gets a positive width.
    EXPECT_EQ(game.run("local w = kel.text.width "
                       "return w('你好', 16) < w('你好世界', 16), w('你好', 16) < w('你好', 32), "
                       "w('') == 0, w('第一行\\n第二行很长', 16) == w('第二行很长', 16), "
                       "kel.text.height() == kel.text.height(16), kel.text.width(12345) > 0"),
              "true true true true true true");
}

TEST(Text, RedrawnTextStaysRightAcrossColoursAndWindows) {
    GameState game;
    // -65536 is opaque red and -16776961 opaque blue. Red is drawn three times and blue once over
    // it. Zero pure red pixels afterwards shows the same string redrawn in a new colour does not
    // keep the old one.
    const char* drawing =
        "kel.graphics.clear(-16777216) "
        "for i = 1, 3 do kel.text.draw('墨羽', 0, 0, -65536, 40) end "
        "kel.text.draw('墨羽', 0, 0, -16776961, 40) "
        "local red, blue = 0, 0 "
        "for y = 0, 49 do for x = 0, 99 do local c = kel.graphics.pixel(x, y) "
        "if c == -65536 then red = red + 1 elseif c == -16776961 then blue = blue + 1 end end end "
        "return red, blue > 50";
    EXPECT_EQ(game.run(std::string("kel.window.open('a', 100, 50) ") + drawing), "0 true");
    // The same drawing in a second window must give the same result.
    EXPECT_EQ(game.run(std::string("kel.window.open('b', 100, 50) ") + drawing), "0 true");
}

TEST(Text, ManyDifferentStringsKeepDrawing) {
    // More strings than the texture cache keeps: old ones go, new and recent ones still draw.
    GameState game;
    // Every string is different, and -1 is opaque white. After clearing, the newest string is
    // drawn in red and the first one in blue on the row below; both must still light pixels.
    EXPECT_EQ(game.run("kel.window.open('many', 100, 50) "
                       "for i = 1, 1500 do kel.text.draw('第' .. i .. '行', 0, 0, -1, 24) end "
                       "kel.graphics.clear(-16777216) kel.text.draw('第1500行', 0, 0, -65536, 24) "
                       "kel.text.draw('第1行', 0, 25, -16776961, 24) "
                       "local red, blue = 0, 0 "
                       "for y = 0, 49 do for x = 0, 99 do local c = kel.graphics.pixel(x, y) "
                       "if c == -65536 then red = red + 1 elseif c == -16776961 then blue = blue + 1 end end end "
                       "return red > 10, blue > 10"),
              "true true");
}

TEST(Text, TextTooLargeForOnePictureDrawsNothing) {
    // 2000 characters of 16 pixels: over 16384 pixels wide, as the one picture SDL_ttf would make.
    GameState game;
    // Counts every pixel of the 100 x 50 window that is not black.
    const char* drawn = "local n = 0 for y = 0, 49 do for x = 0, 99 do "
                        "if kel.graphics.pixel(x, y) ~= -16777216 then n = n + 1 end end end return n";
    // The oversized text is drawn twice. An empty result means neither draw raised an error.
    ASSERT_EQ(game.run("kel.window.open('wide', 100, 50) kel.graphics.clear(-16777216) "
                       "for i = 1, 2 do kel.text.draw(string.rep('字', 2000), 0, 0, -1, 16) end"),
              "");
    EXPECT_EQ(game.run(drawn), "0");
    // A text of a fitting size still draws.
    ASSERT_EQ(game.run("kel.text.draw(string.rep('字', 3), 0, 0, -1, 16)"), "");
    EXPECT_NE(game.run(drawn), "0");
}

TEST(Text, AnotherFontFileOrAClearRefusal) {
    GameState game;
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix. The reason after the
    // full-width bracket is left unchecked.
    const std::string refused = game.run("return kel.text.font('" + game.file("none.ttf") + "')");
    EXPECT_EQ(refused.rfind("false 字体无法加载: " + game.file("none.ttf") + "（", 0), 0u) << refused;
    game.folder.write("broken.ttf", "no font here");
    // The parentheses keep only the call's first result, so the reason is not compared.
    EXPECT_EQ(game.run("return (kel.text.font('" + game.file("broken.ttf") + "'))"), "false");
    // A FIFO is refused at once, not waited on.
    ASSERT_EQ(::mkfifo(game.file("pipe.ttf").c_str(), 0600), 0);
    EXPECT_EQ(game.run("return kel.text.font('" + game.file("pipe.ttf") + "')"),
              "false 字体无法加载: " + game.file("pipe.ttf") + "（是一个命名管道，不是普通文件）");
    // The default font still works after a refusal; drawing needs a window.
    EXPECT_EQ(game.run("return kel.text.width('字', 20) > 0"), "true");
    // Measuring works without a window, but drawing raises an error naming the command that opens
    // one.
    EXPECT_EQ(game.run("kel.text.draw('字', 0, 0)"), "error: test:1: 请先创建游戏窗口（KEL引擎.创建）");
}

}  // namespace
}  // namespace qmr::test
