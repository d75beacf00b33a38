// The game's event functions: called in order before the next frame's 更新游戏, with the polled
// input counting every press; game controllers through both.
#include <SDL.h>

#include <string>

#include "LibraryGame.h"
#include "PushedEvents.h"

namespace qmr::test {
namespace {

/// Runs the game loop of `game` with the event functions `functions` (Lua defining globals that
/// may note in `log`); frame n runs frames[n] (Lua source of a table of functions), the last one
/// ends the game. Returns the log joined by " | ", each frame's update noted as "#n".
std::string playFrames(GameState& game, const std::string& functions, const std::string& frames) {
    addEventSender(game.L);
    return game.run("log = {} local function note(...) local t = {} for i = 1, select('#', ...) do "
                    "t[i] = tostring((select(i, ...))) end log[#log + 1] = table.concat(t, ' ') end _G.note = note\n" +
                    functions + "\nlocal frames = " + frames +
                    "\nlocal n = 0 function 更新游戏() n = n + 1 note('#' .. n) frames[n]() return n == #frames end "
                    "kel.window.open('events', 100, 100) kel.run(0) return table.concat(log, ' | ')");
}

const std::string kA = std::to_string(SDLK_a);
const std::string kLeftShift = std::to_string(SDLK_LSHIFT);

TEST(Events, EveryKeyPressWithinAFrameReachesTheGameAndTheFrameSeesItPressed) {
    GameState game;
    EXPECT_EQ(playFrames(game,
                         "function 按键按下事件(键码, 是否重复) note('down', 键码, 是否重复) end "
                         "function 按键弹起事件(键码) note('up', 键码) end",
                         "{function() for i = 1, 3 do send('key', " + kA + ", true) send('key', " + kA + ", false) end end,"
                         // Three taps: each reached the game, and the polled press was not lost.
                         " function() note(kel.input.pressed(65), kel.input.down(65)) "
                         "   send('key', " + kA + ", true) send('key', " + kA + ", true, true) send('key', " + kA +
                             ", true, true) send('key', " + kLeftShift + ", true) end,"
                         // The keyboard's auto-repeat says so; held, it is no new polled press.
                         " function() note(kel.input.pressed(65), kel.input.down(65), kel.input.down(16)) end,"
                         " function() note(kel.input.pressed(65)) end}"),
              "#1 | down 65 false | up 65 | down 65 false | up 65 | down 65 false | up 65 | #2 | true false | "
              "down 65 false | down 65 true | down 65 true | down 160 false | #3 | true true true | #4 | false");
}

TEST(Events, MouseTextAndWindowEventsCarryTheirValues) {
    GameState game;
    const std::string left = std::to_string(SDL_BUTTON_LEFT), middle = std::to_string(SDL_BUTTON_MIDDLE);
    EXPECT_EQ(playFrames(game,
                         "function 鼠标按下事件(x, y, 按钮, 连击) note('press', x, y, 按钮, 连击) end "
                         "function 鼠标弹起事件(x, y, 按钮) note('release', x, y, 按钮) end "
                         "function 鼠标移动事件(x, y, dx, dy) note('move', x, y, dx, dy) end "
                         "function 鼠标滚轮事件(dx, dy) note('wheel', dx, dy) end "
                         "function 文字输入事件(文字) note('text', 文字) end "
                         "function 窗口大小改变事件(宽, 高) note('size', 宽, 高) end "
                         "function 窗口焦点事件(有焦点) note('focus', 有焦点) end",
                         "{function() send('motion', 10, 20, 3, -4) send('button', " + left + ", true, 10, 20, 2) "
                         "   send('button', " + left + ", false, 11, 21) send('button', " + middle + ", true, 5, 6, 1) "
                         "   send('button', 8, true, 1, 1, 1) send('wheel', -1, 2) send('text', '你好') "
                         "   send('window', " + std::to_string(SDL_WINDOWEVENT_SIZE_CHANGED) + ", 300, 200) "
                         "   send('window', " + std::to_string(SDL_WINDOWEVENT_FOCUS_LOST) + ") "
                         "   send('window', " + std::to_string(SDL_WINDOWEVENT_FOCUS_GAINED) + ") end,"
                         // A click within one frame is a polled press as well as a release.
                         " function() note(kel.input.mousePressed(1), kel.input.mouseReleased(1), kel.input.mouseDown(1)) end}"),
              "#1 | move 10 20 3 -4 | press 10 20 1 2 | release 11 21 1 | press 5 6 3 1 | wheel -1 2 | text 你好 | "
              "size 300 200 | focus false | focus true | #2 | true true false");
}

TEST(Events, TheGameMayKeepTheWindowOpenWhenTheUserClosesIt) {
    const std::string close = "send('window', " + std::to_string(SDL_WINDOWEVENT_CLOSE) + ")";
    struct Case {
        const char* what;
        std::string function;  // the game's 关闭窗口事件
        std::string events;    // sent in the first frame
        std::string log;
    };
    const Case cases[] = {
        {"kept open", "function 关闭窗口事件() note('close?') return 真 end", close,
         "#1 | close? | #2 | true | #3 | true"},
        {"closed when it returns nothing", "function 关闭窗口事件() note('close?') end", close, "#1 | close?"},
        {"closed without the function", "", close, "#1"},
        // Closing the last window also sends a quit: the game is asked once.
        {"asked once", "function 关闭窗口事件() note('close?') return 真 end",
         close + " send('quit')", "#1 | close? | #2 | true | #3 | true"},
        {"a quit alone", "function 关闭窗口事件() note('close?') end", "send('quit')", "#1 | close?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState game;
        EXPECT_EQ(playFrames(game, c.function,
                             "{function() " + c.events + " end, function() note(kel.window.isOpen()) end,"
                             " function() note(kel.window.isOpen()) end}"),
                  c.log);
        EXPECT_EQ(game.run("return kel.window.isOpen()"), "false");
    }
}

TEST(Events, ControllersReachThePolledCommandsAndTheEventFunctions) {
    LibraryGame game(false);
    VirtualPad pad(game.L);
    const std::string a = std::to_string(SDL_CONTROLLER_BUTTON_A);
    const std::string leftX = std::to_string(SDL_CONTROLLER_AXIS_LEFTX), leftY = std::to_string(SDL_CONTROLLER_AXIS_LEFTY),
                      rightX = std::to_string(SDL_CONTROLLER_AXIS_RIGHTX),
                      trigger = std::to_string(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    EXPECT_EQ(playFrames(game,
                         "函数 手柄连接事件(序号, 连接) note('connected', 序号, 连接) 结束 "
                         "函数 手柄按下事件(序号, 按钮) note('press', 序号, 按钮) 结束 "
                         "函数 手柄弹起事件(序号, 按钮) note('release', 序号, 按钮) 结束 "
                         "局部 函数 axes() 返回 string.format('%.2f %.2f %.2f %.2f', b:手柄摇杆(1, 轴_左X), "
                         "  b:手柄摇杆(1, 轴_左Y), b:手柄摇杆(1, 轴_右X), b:手柄摇杆(1, 轴_右扳机)) 结束 _G.axes = axes",
                         "{function() note(b:手柄数量(), b:手柄按住(1, 手柄_A), b:手柄名称(1) == '') padAttach() end,"
                         " function() note(b:手柄数量(), b:手柄名称(1) ~= '', axes()) padButton(" + a + ", true) end,"
                         " function() note(b:手柄按住(1, 手柄_A), b:手柄按下(1, 手柄_A), b:手柄按下(1, 手柄_B)) "
                         "   padAxis(" + leftX + ", 32767) padAxis(" + leftY + ", -16384) padAxis(" + rightX + ", 4000) "
                         "   padAxis(" + trigger + ", 32767) end,"
                         // Held: no new press. The right stick rests inside the dead zone.
                         " function() note(b:手柄按住(1, 手柄_A), b:手柄按下(1, 手柄_A), axes()) padButton(" + a + ", false) end,"
                         " function() note(b:手柄按住(1, 手柄_A)) padDetach() end,"
                         " function() note(b:手柄数量(), b:手柄按住(1, 手柄_A), b:手柄名称(1) == '', axes()) end}"),
              "#1 | 0 false true | connected 1 true | #2 | 1 true 0.00 0.00 0.00 0.00 | press 1 1 | #3 | true true false | "
              "#4 | true false 1.00 -0.34 0.00 1.00 | release 1 1 | #5 | false | connected 1 false | "
              "#6 | 0 false true 0.00 0.00 0.00 0.00");
}

TEST(Events, AControllerPluggedInBeforeTheLoopIsAnnouncedWhenItBegins) {
    LibraryGame game(false);
    VirtualPad pad(game.L);
    addEventSender(game.L);
    // Frames the game draws itself before its loop (a loading screen) take SDL's events: the
    // controller's arrival still reaches the loop, the key pressed meanwhile is stale.
    EXPECT_EQ(game.run("log = {} "
                       "函数 手柄连接事件(序号, 连接) log[#log + 1] = 'connected ' .. 序号 .. ' ' .. tostring(连接) 结束 "
                       "函数 按键按下事件(键码) log[#log + 1] = 'key ' .. 键码 结束 "
                       "函数 更新游戏() log[#log + 1] = 'frame' 返回 真 结束 "
                       "kel.window.open('events', 100, 100) padAttach() send('key', " + kA + ", true) "
                       "kel.graphics.present() kel.graphics.present() "
                       "kel.run(0) return table.concat(log, ' | ')"),
              "connected 1 true | frame");
}

TEST(Events, ControllerSlotsAndValuesThatNameNothing) {
    LibraryGame game(false);
    VirtualPad pad(game.L);
    // A controller keeps its slot; what names no controller, button or axis reads as nothing.
    EXPECT_EQ(playFrames(game, "",
                         "{function() padAttach() end,"
                         " function() note(b:手柄数量(), b:手柄按住(2, 手柄_A), b:手柄按住(1, 99), b:手柄按住(0/0, 手柄_A), "
                         "   b:手柄摇杆(1, 7), b:手柄摇杆(-1, 轴_左X), b:手柄名称(2), b:手柄震动(2, 1, 100)) end}"),
              "#1 | #2 | 1 false false false 0 0  false");
}

}  // namespace
}  // namespace qmr::test
