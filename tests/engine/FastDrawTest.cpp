// The standard library's drawing commands: the FFI path draws what the checked functions draw,
// anything unusual goes through the checked functions and gets their errors.
#include <vector>

#include "LibraryGame.h"

namespace qmr::test {
namespace {

// 颜色_绿色 is the web's green, half bright.
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kGreen = 0xFF008000u,
                        kBlue = 0xFF0000FFu;

struct Expected {
    int x, y;
    std::uint32_t colour;
};

TEST(FastDraw, CommandsDrawWithoutTheCheckedFunctions) {
    struct Case {
        const char* drawing;
        int checkedCalls;  // 0: all by the FFI
        std::vector<Expected> pixels;
    };
    const Case cases[] = {
        {"b:填充矩形(10, 10, 20, 10, 颜色_红色)", 0, {{10, 10, kRed}, {29, 19, kRed}, {30, 15, kBlack}}},
        {"b:填充矩形(30, 20, -20, -10)", 0, {{10, 10, kWhite}, {29, 19, kWhite}, {31, 15, kBlack}}},
        {"b:画矩形(10, 10, 20, 10, 颜色_绿色)", 0, {{10, 15, kGreen}, {20, 10, kGreen}, {20, 15, kBlack}}},
        {"b:画矩形(10, 10, 20, 10, 颜色_绿色, 真)", 0, {{20, 15, kGreen}, {30, 15, kBlack}}},
        {"b:画点(3, 4, 颜色_红色)", 0, {{3, 4, kRed}, {4, 4, kBlack}}},
        {"b:画线(0, 5, 39, 5, 颜色_蓝色)", 0, {{0, 5, kBlue}, {20, 5, kBlue}, {20, 6, kBlack}}},
        {"b:画线(10, 20, 30, 20, 颜色_白色, 6)", 0, {{20, 18, kWhite}, {20, 21, kWhite}, {20, 25, kBlack}}},
        {"图:显示(10, 10)", 0, {{11, 11, kRed}, {16, 11, kBlue}, {11, 16, kGreen}, {16, 16, kWhite}, {18, 11, kBlack}}},
        {"图:显示部分(10, 10, 4, 0, 4, 8)", 0, {{11, 11, kBlue}, {11, 16, kWhite}, {15, 11, kBlack}}},
        {"图:显示格(10, 10, 4, 4, 3)", 0, {{11, 11, kGreen}, {15, 11, kBlack}, {11, 15, kBlack}}},
        // Strings that read as numbers are numbers, as everywhere in Lua: the checked path takes them.
        {"b:填充矩形('10', 10, 20, 10, 颜色_红色)", 1, {{10, 10, kRed}, {29, 19, kRed}}},
        {"图:显示(10, '10')", 1, {{11, 11, kRed}}},
        // The other ways of drawing a picture keep the checked path.
        {"图:缩放显示(10, 10, 2)", 1, {{17, 17, kRed}, {25, 25, kWhite}}},
    };
    LibraryGame game;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        ASSERT_EQ(game.run(std::string("b:清屏(颜色_黑色) checked = 0 ") + c.drawing + " return checked"),
                  std::to_string(c.checkedCalls));
        for (const Expected& e : c.pixels)
            EXPECT_TRUE(nearColour(game.pixel(e.x, e.y), e.colour))
                << "at " << e.x << ", " << e.y << ": " << hexColour(game.pixel(e.x, e.y));
    }
}

TEST(FastDraw, BadArgumentsGetTheCheckedFunctionsErrors) {
    struct Case {
        const char* call;
        const char* message;  // after the game's position
    };
    const Case cases[] = {
        {"b:填充矩形(1, 2, 空, 4)", "KEL引擎:填充矩形: 参数 3（宽）应为数值，实际是 nil"},
        {"b:画矩形(1, 2, 3, 4, '红')", "KEL引擎:画矩形: 参数 5（颜色）应为数值，实际是 string"},
        {"b:画线(1, 2, 3, 4, 空, 假)", "KEL引擎:画线: 参数 6（线宽）应为数值，实际是 boolean"},
        {"b:画点(1, {})", "KEL引擎:画点: 参数 2（y）应为数值，实际是 table"},
        {"图:显示(1)", "图片:显示: 参数 2（y）应为数值，实际是 nil"},
        {"图:显示部分(1, 2, 3, 4, 5, {})", "图片:显示部分: 参数 6（源高）应为数值，实际是 table"},
        // Numbers that are not finite take the checked path too.
        {"b:画点(0/0, 1)", "KEL引擎:画点: 参数 1（x）应为有限数值，实际是 nan"},
        {"b:画线(1, 2, 3, 4, 颜色_红色, 1/0)", "KEL引擎:画线: 参数 6（线宽）应为有限数值，实际是 inf"},
        {"b:填充矩形(1, 2, -1/0, 4)", "KEL引擎:填充矩形: 参数 3（宽）应为有限数值，实际是 -inf"},
        {"图:显示(1, 0/0)", "图片:显示: 参数 2（y）应为有限数值，实际是 nan"},
        {"图:显示部分(1, 2, 3, 4, 1/0, 5)", "图片:显示部分: 参数 5（源宽）应为有限数值，实际是 inf"},
        // Only pictures the engine loaded reach the FFI: anything else in a picture's place is named.
        {"图.显示(setmetatable({ io.stdout }, 图片), 1, 2)", "图片:显示: 参数 1（self）应为图片，实际是 userdata"},
        {"局部 假图 = newproxy(真) getmetatable(假图).__metatable = '图片' "
         "图.显示(setmetatable({ 假图 }, 图片), 1, 2)",
         "图片:显示: 参数 1（self）应为图片，实际是 userdata"},
        {"图.显示格(setmetatable({ 42, 8, 8 }, 图片), 1, 2, 4, 4, 1)",
         "图片:显示格: 参数 1（self）应为图片，实际是 number"},
        {"setmetatable({ 42, 8, 8 }, 图片):缩放显示(1, 2, 3)", "图片:缩放显示: 对象（self）应为图片，实际是 number"},
    };
    LibraryGame game(false);
    for (const Case& c : cases) {
        const std::string message = game.run(c.call);
        EXPECT_EQ(message, std::string("error: test:1: ") + c.message);
    }
    // Without a window nothing is drawn, and the error says why.
    ASSERT_EQ(game.run("kel.window.close()"), "");
    for (const char* call : {"b:填充矩形(1, 2, 3, 4)", "b:画点(1, 2)", "b:画线(1, 2, 3, 4)", "图:显示(1, 2)",
                             "图:显示部分(1, 2, 0, 0, 4, 4)"}) {
        const std::string message = game.run(call);
        EXPECT_NE(message.find(": 请先创建游戏窗口（KEL引擎.创建）"), std::string::npos) << call << ": " << message;
    }
}

TEST(FastDraw, FreedOrCollectedPicturesAreNeverDrawn) {
    LibraryGame game;
    // Freed: it draws nothing, through either path, and the collector has nothing left to do.
    EXPECT_EQ(game.run("图:释放() b:清屏(颜色_黑色) 图:显示(10, 10) 图:显示部分(0, 0, 0, 0, 4, 4) 图:显示(10, '10') "
                       "图 = 空 collectgarbage() collectgarbage() return checked"),
              "1");
    EXPECT_EQ(game.pixel(11, 11), kBlack);
    EXPECT_EQ(game.pixel(1, 1), kBlack);
    // Pictures come and go; every new one draws its own pixels.
    EXPECT_EQ(game.run("for i = 1, 20 do local p = 图片.载入('" + game.file("q.png") +
                       "') if i % 3 == 0 then p:释放() end end collectgarbage() collectgarbage() "
                       "图 = 图片.载入('" + game.file("q.png") + "') 图:显示(0, 0) return checked"),
              "1");
    EXPECT_EQ(game.pixel(5, 1), kBlue);
}

TEST(FastDraw, WithoutTheFfiEveryCommandTakesTheCheckedPath) {
    struct Case {
        const char* what;
        const char* beforeLoading;
    };
    const Case cases[] = {
        {"runtime library not found", "local _ = kel.window kel.library = '/nonexistent/libkel2d.so'"},
        {"no runtime pointer", "local _ = kel.window kel.runtime = nil"},
        {"no ffi module", "package.loaded.ffi = nil package.preload.ffi = function() error('no ffi') end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryGame game(true, c.beforeLoading);
        EXPECT_EQ(game.run("b:清屏(颜色_黑色) b:填充矩形(0, 0, 4, 4, 颜色_红色) b:画点(5, 5, 颜色_蓝色) "
                           "b:画线(0, 8, 9, 8) 图:显示(10, 10) 图:显示部分(20, 20, 4, 4, 4, 4) return checked"),
                  "5");
        EXPECT_EQ(game.pixel(1, 1), kRed);
        EXPECT_EQ(game.pixel(5, 5), kBlue);
        EXPECT_EQ(game.pixel(3, 8), kWhite);
        EXPECT_EQ(game.pixel(11, 11), kRed);
        EXPECT_EQ(game.pixel(21, 21), kWhite);
    }
}

TEST(FastDraw, LoadingTheLibraryTwiceKeepsTheFastPath) {
    LibraryGame game;
    ASSERT_EQ(Kel_loadfile(game.L, QMR_SOURCE_DIR "/resources/lib/core.lua"), 0);
    ASSERT_EQ(Kel_pcall(game.L, 0, 0, 0), 0) << lua_tostring(game.L, -1);
    EXPECT_EQ(game.run("b:清屏(颜色_黑色) b:填充矩形(0, 0, 4, 4, 颜色_红色) return checked"), "0");
    EXPECT_EQ(game.pixel(1, 1), kRed);
}

}  // namespace
}  // namespace qmr::test
