// The standard library's text layout: wrapped and aligned lines and their height, tabs, the CJK
// font for characters a chosen font lacks, going back to the default font, and bad arguments.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "LibraryGame.h"

namespace qmr::test {
namespace {

// A Latin-only font of the packages the build installs.
constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// The library on a black 320 x 200 window, with 墨迹(x0, y0, x1, y1): the left, right, top
/// and bottom of what is not black in that box (1e9, -1, 1e9, -1 when nothing).
class TextWindow : public LibraryGame {
public:
    TextWindow() : LibraryGame(false) {
        EXPECT_EQ(run("b = KEL引擎.创建('t', 320, 200) b:清屏() "
                      "function 墨迹(x0, y0, x1, y1) local l, r, t, d = 1e9, -1, 1e9, -1 "
                      "for y = y0, y1 do for x = x0, x1 do if kel.graphics.pixel(x, y) ~= -16777216 then "
                      "l, r, t, d = math.min(l, x), math.max(r, x), math.min(t, y), math.max(d, y) end end end "
                      "return l, r, t, d end"),
                  "");
    }
    /// The four numbers of 墨迹 over the box.
    std::array<int, 4> ink(int x0, int y0, int x1, int y1) {
        std::array<int, 4> box{};
        const std::string found = run("return 墨迹(" + std::to_string(x0) + ", " + std::to_string(y0) + ", " +
                                      std::to_string(x1) + ", " + std::to_string(y1) + ")");
        EXPECT_EQ(std::sscanf(found.c_str(), "%d %d %d %d", &box[0], &box[1], &box[2], &box[3]), 4) << found;
        return box;
    }
    int number(const std::string& expression) { return std::atoi(run("return " + expression).c_str()); }
};

/// The words of `text`, split at spaces.
std::set<std::string> words(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.insert(word);
    return out;
}

TEST(WrappedText, ABoxDrawsAsItsLinesDoWithWriting) {
    // A laid-out box is drawn as one picture: every pixel as writing its lines one by one,
    // for each alignment, on a fractional place and width, with a blank line and a chosen
    // font's missing characters taken from the CJK font.
    const std::string picture = "local function 画面() local t = {} for y = 0, 199 do for x = 0, 319 do "
                                "t[#t + 1] = kel.graphics.pixel(x, y) end end return table.concat(t, ',') end ";
    for (const char* font : {"", kLatinFont}) {
        for (const char* align : {"对齐_左", "对齐_中", "对齐_右"}) {
            SCOPED_TRACE(std::string(align) + " " + font);
            TextWindow game;
            if (*font) ASSERT_EQ(game.run(std::string("assert(b:置字体('") + font + "'))"), "");
            const std::string lines = "{'第一行 One', '第二行长一些', string.char(), 'x'}";
            ASSERT_EQ(game.run(picture + "b:清屏() b:写字排版(table.concat(" + lines + ", '\\n'), 10.5, 20.25, 150.75, " +
                               align + ", 颜色_黄色, 18) 盒 = 画面() b:清屏() "
                               "for i, 行 in ipairs(" + lines + ") do local 余 = 150.75 - b:文字宽度(行, 18) "
                               "local 左 = " + align + " == 对齐_中 and math.floor(余 / 2) or " + align +
                               " == 对齐_右 and 余 or 0 "
                               "b:写字(行, 10.5 + 左, 20.25 + (i - 1) * b:文字高度(18), 颜色_黄色, 18) end "
                               "assert(盒 == 画面(), 'the box differs from its lines')"),
                      "");
        }
    }
    // A box taller than a picture may be is drawn line by line, every frame the same.
    TextWindow game;
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(game.run("b:清屏()"), "");
        EXPECT_EQ(game.number("b:写字排版(string.rep('字', 1000), 0, 0, 10, 对齐_左, -1, 18)"),
                  1000 * game.number("b:文字高度(18)"));
        const auto box = game.ink(0, 0, 319, 199);
        EXPECT_LT(box[2], 10) << "the first line is drawn";
        EXPECT_GT(box[3], 150) << "and the lines below it";
    }
}

TEST(WrappedText, ChineseLinesAreAlignedInTheirWidth) {
    // Three characters of 20 pixels fit in 70, four do not: two lines of three.
    struct Case {
        const char* align;
        int left, right;  // where each line's ink may lie
    };
    const Case cases[] = {
        {"对齐_左", 20, 20 + 62},
        {"nil", 20, 20 + 62},
        {"对齐_中", 20 + 3, 20 + 67},
        {"对齐_右", 20 + 8, 20 + 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        TextWindow game;
        const int line = game.number("b:文字高度(20)");
        EXPECT_EQ(game.number(std::string("b:写字排版('一二三四五六', 20, 10, 70, ") + c.align + ", -1, 20)"),
                  2 * line);
        for (int band = 0; band < 2; ++band) {
            const auto box = game.ink(0, 10 + band * line, 319, 10 + (band + 1) * line - 1);
            EXPECT_GE(box[0], c.left) << "line " << band;
            EXPECT_LE(box[1], c.right) << "line " << band;
            EXPECT_GT(box[1] - box[0], 45) << "line " << band;  // three characters' ink
        }
        // Centred lines have as much room on either side.
        if (std::string(c.align) == "对齐_中") {
            const auto box = game.ink(0, 10, 319, 10 + line - 1);
            EXPECT_NEAR((box[0] + box[1]) / 2.0, 20 + 35, 3);
        }
        EXPECT_EQ(game.ink(0, 10 + 2 * line, 319, 199)[1], -1) << "a third line";
    }
}

TEST(WrappedText, WordsLongWordsLineBreaksAndTheHeightUsed) {
    TextWindow game;
    const int line = game.number("b:文字高度(20)");
    // Wide enough for either word, not for both.
    const int word = std::max(game.number("b:文字宽度('hello', 20)"), game.number("b:文字宽度('world', 20)")) + 4;
    struct Case {
        std::string call;
        int lines;
        int right;  // no ink beyond
    };
    const Case cases[] = {
        {"b:写字排版('hello world', 10, 0, " + std::to_string(word) + ", 对齐_左, -1, 20)", 2, 10 + word},
        {"b:写字排版('abcdefghijklmnopqrstuvwxyz', 10, 0, 60, 对齐_左, -1, 20)", -1, 10 + 60},
        {"b:写字排版('第一行\\n\\n第三行', 10, 0, 300, 对齐_左, -1, 20)", 3, 319},
        {"b:写字排版('', 10, 0, 300)", 0, 319},
        {"b:写字排版(12345, 10, 0, 300, 对齐_右, -1, 20)", 1, 10 + 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(game.run("b:清屏()"), "");
        const int height = game.number(c.call);
        if (c.lines >= 0) EXPECT_EQ(height, c.lines * line);
        else EXPECT_GE(height, 4 * line);  // 26 letters in 60 pixels
        const auto box = game.ink(0, 0, 319, 199);
        EXPECT_LE(box[1], c.right);
        if (c.lines > 0) {
            EXPECT_GE(box[0], 10);
            EXPECT_LT(box[3], height);  // nothing below the height it gave
            EXPECT_GE(box[3], height - line);  // and its last line has ink
        } else if (c.lines == 0) {
            EXPECT_EQ(box[1], -1);
        }
    }
    // The last line of "第一行\n\n第三行" is the third; the second is empty.
    ASSERT_EQ(game.run("b:清屏() b:写字排版('第一行\\n\\n第三行', 10, 0, 300, 对齐_左, -1, 20)"), "");
    EXPECT_EQ(game.ink(0, line, 319, 2 * line - 1)[1], -1);
}

TEST(WrappedText, TabsAdvanceToTheNextFourSpaces) {
    TextWindow game;
    const int space = game.number("b:文字宽度(' ', 20)");
    const int tab = 4 * space;
    EXPECT_EQ(game.number("b:文字宽度('\\tb', 20)"), tab + game.number("b:文字宽度('b', 20)"));
    EXPECT_EQ(game.number("b:文字宽度('i\\tb', 20)"), game.number("b:文字宽度('\\tb', 20)"));
    EXPECT_EQ(game.number("b:文字宽度('一二\\tb', 20)"),
              (game.number("b:文字宽度('一二', 20)") / tab + 1) * tab + game.number("b:文字宽度('b', 20)"));
    // Drawn: nothing where the tab is, the letter after it at the stop.
    ASSERT_EQ(game.run("b:写字('\\t|\\t|', 10, 10, -1, 20)"), "");
    const auto box = game.ink(0, 0, 319, 199);
    EXPECT_GE(box[0], 10 + tab - 1);
    EXPECT_LT(box[0], 10 + tab + space);
    EXPECT_GE(box[1], 10 + 2 * tab - 1);
    // In a wrapped text too, from the start of each line.
    ASSERT_EQ(game.run("b:清屏()"), "");
    EXPECT_EQ(game.number("b:写字排版('\\t|\\n\\t|', 10, 10, 300, 对齐_左, -1, 20)"), 2 * game.number("b:文字高度(20)"));
    EXPECT_GE(game.ink(0, 0, 319, 199)[0], 10 + tab - 1);
}

TEST(WrappedText, CharactersAChosenFontLacksComeFromTheChineseFont) {
    ASSERT_TRUE(std::filesystem::exists(kLatinFont)) << "scripts/install-deps installs fonts-dejavu-core";
    TextWindow game;
    const std::string font = std::string("'") + kLatinFont + "'";
    // Where 中文 is more than half inked, relative to its own top left corner, as text.
    ASSERT_EQ(game.run("function 字样() local l, r, t, d = 墨迹(0, 0, 319, 199) local out = {} "
                       "for y = t, d do for x = l, r do local _, red = 取颜色分量(kel.graphics.pixel(x, y)) "
                       "if red >= 128 then out[#out + 1] = (x - l) .. ',' .. (y - t) end end end "
                       "return table.concat(out, ' ') end"),
              "");
    ASSERT_EQ(game.run("b:清屏() b:写字('中文', 10, 10, -1, 32)"), "");
    const std::string chinese = game.run("return 字样()");
    const int chineseWidth = game.number("b:文字宽度('中文', 32)");
    const int defaultLatin = game.number("b:文字宽度('ABCDEFGHIJ', 32)");
    EXPECT_EQ(game.run("return b:置字体(" + font + ")"), "true");
    EXPECT_NE(game.number("b:文字宽度('ABCDEFGHIJ', 32)"), defaultLatin) << "the Latin font is in use";
    ASSERT_EQ(game.run("b:清屏() b:写字('中文', 10, 10, -1, 32)"), "");
    // The same pixels, but for a few at the threshold.
    const std::set<std::string> expected = words(chinese), drawn = words(game.run("return 字样()"));
    std::vector<std::string> differing;
    std::set_symmetric_difference(expected.begin(), expected.end(), drawn.begin(), drawn.end(),
                                  std::back_inserter(differing));
    EXPECT_GT(expected.size(), 200u);
    EXPECT_LE(differing.size(), expected.size() / 50) << "not the Chinese font's characters";
    // Mixed: the Latin letter from the chosen font, the rest from the Chinese font.
    EXPECT_EQ(game.number("b:文字宽度('A中文', 32)"), game.number("b:文字宽度('A', 32)") + chineseWidth);
    // Wrapped text measures and draws the same way.
    ASSERT_EQ(game.run("b:清屏()"), "");
    EXPECT_EQ(game.number("b:写字排版('AB中文', 10, 10, 300, 对齐_左, -1, 32)"), game.number("b:文字高度(32)"));
    const auto box = game.ink(0, 0, 319, 199);
    EXPECT_GT(box[1] - box[0], chineseWidth);
    // No argument: the default font again, and what it measured before.
    EXPECT_EQ(game.run("return b:置字体()"), "true");
    EXPECT_EQ(game.number("b:文字宽度('ABCDEFGHIJ', 32)"), defaultLatin);
    EXPECT_EQ(game.run("b:置字体(" + font + ") return b:置字体(nil), b:文字宽度('ABCDEFGHIJ', 32)"),
              "true " + std::to_string(defaultLatin));
}

TEST(WrappedText, BadArgumentsNameTheCommand) {
    TextWindow game;
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"b:写字排版('字', nil, 0, 100)", "KEL引擎:写字排版: 参数 2（x）应为数值，实际是 nil"},
        {"b:写字排版('字', 0, 0)", "KEL引擎:写字排版: 参数 4（宽度）应为数值，实际是 nil"},
        {"b:写字排版('字', 0, 0, 100, 3)", "KEL引擎:写字排版: 参数 5（对齐）应在 0 到 2 之间，实际是 3"},
        {"b:写字排版('字', 0, 0, 100, '中')", "KEL引擎:写字排版: 参数 5（对齐）应为数值，实际是 string"},
        {"b:写字排版('字', 0, 0, 100, 对齐_左, {})", "KEL引擎:写字排版: 参数 6（颜色）应为数值，实际是 table"},
        {"b:写字排版('字', 0, 0, 100, 对齐_左, -1, 0/0)", "KEL引擎:写字排版: 参数 7（字号）应为有限数值，实际是 nan"},
        {"b:置字体({})", "KEL引擎:置字体: 参数 1（字体文件）应为文本，实际是 table"},
    };
    for (const auto& c : cases) EXPECT_EQ(game.run(c.call), std::string("error: test:1: ") + c.error);
    EXPECT_EQ(game.run("kel.window.close() local ok, message = pcall(b.写字排版, b, '字', 0, 0, 100) "
                       "return ok, message:find('请先创建游戏窗口（KEL引擎.创建）', 1, true) ~= nil"),
              "false true");
}

}  // namespace
}  // namespace qmr::test
