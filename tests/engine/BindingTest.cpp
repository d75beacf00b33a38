// Argument errors of the runtime's commands name the command and the parameter in Chinese.
#include <SDL.h>

#include "GameState.h"

namespace qmr::test {
namespace {

TEST(Binding, BadArgumentsNameCommandAndParameter) {
    struct Case {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"kel.graphics.rectangle(1, 2, nil, 4, -1)", "画矩形: 参数 3（宽）应为数值，实际是 nil"},
        {"kel.graphics.rectangle(1, 2, 3, 4)", "画矩形: 参数 5（颜色）应为数值，实际是 no value"},
        {"kel.graphics.circle('中', 2, 3, -1)", "画圆: 参数 1（x）应为数值，实际是 string"},
        {"kel.graphics.line(1, 2, 3, 4, -1, {})", "画线: 参数 6（线宽）应为数值，实际是 table"},
        {"kel.graphics.argb(255, 1, 2)", "取颜色: 参数 4（蓝）应为数值，实际是 no value"},
        {"kel.image.load()", "载入图片: 参数 1（文件名）应为文本，实际是 no value"},
        {"kel.image.draw(42, 1, 2)", "画图片: 参数 1（图片）应为图片，实际是 number"},
        {"kel.image.draw(kel.sound.load('x.wav'), 1, 2)", "画图片: 参数 1（图片）应为图片，实际是 userdata"},
        {"kel.image.size(io.stdout)", "取图片大小: 参数 1（图片）应为图片，实际是 userdata"},
        {"kel.text.draw({}, 1, 2)", "写字: 参数 1（文字）应为文本，实际是 table"},
        {"kel.text.width('字', '大')", "取文字宽度: 参数 2（字号）应为数值，实际是 string"},
        {"kel.input.down('A')", "键是否按住: 参数 1（键码）应为数值，实际是 string"},
        {"kel.input.mouseDown()", "鼠标是否按住: 参数 1（按钮）应为数值，实际是 no value"},
        {"kel.sound.play(nil)", "播放声音: 参数 1（声音）应为声音，实际是 nil"},
        {"kel.sound.playMusic(kel.sound.load('x.wav'))", "播放音乐: 参数 1（音乐）应为音乐，实际是 userdata"},
        {"kel.window.open(42, 'wide')", "创建: 参数 2（宽）应为数值，实际是 string"},
        {"kel.window.open('t', 0, 10)", "创建: 参数 2（宽）应在 1 到 16384 之间，实际是 0"},
        {"kel.window.open('t', 10, 1e9)", "创建: 参数 3（高）应在 1 到 16384 之间，实际是 1000000000"},
        {"kel.window.setTitle()", "置标题: 参数 1（标题）应为文本，实际是 no value"},
        {"kel.time.sleep('一秒')", "延时: 参数 1（毫秒数）应为数值，实际是 string"},
    };
    GameState game;
    // No sound device: loading gives a handle without reading the file.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    game.run("print = function() end kel.sound.load('x.wav')");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const Case& c : cases)
        EXPECT_EQ(game.run(c.call), std::string("error: test:1: ") + c.message) << c.call;
    // Strings that read as numbers are numbers, as everywhere in Lua.
    EXPECT_EQ(game.run("kel.window.open('t', '64', '0x30') kel.graphics.rectangle('1', '2', '3', '4', '-1', true) "
                       "local w, h = kel.window.size() return w, h, kel.graphics.pixel('2', 3)"),
              "64 48 -1");
}

TEST(Binding, VideoStartsWithTheFirstWindowAndEndsWithTheState) {
    // Opening engine states, as the workstation does, touches no display at all.
    for (int i = 0; i < 3; ++i) {
        GameState game;
        EXPECT_EQ(game.run("return type(kel), type(kel.window.open), kel.window.isOpen(), kel.input.down(65), "
                           "kel.text.width('字') > 0"),
                  "table function false false true");
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
    {
        GameState game;
        EXPECT_EQ(game.run("kel.window.open('open at the end', 40, 30) return kel.window.isOpen()"), "true");
        EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
    // Closing the state closed the window and let the video system go.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

}  // namespace
}  // namespace qmr::test
