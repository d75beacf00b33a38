// kel.run: the frame loop, its endings, its errors; kel.time.
#include <SDL.h>

#include "GameState.h"

namespace qmr::test {
namespace {

/// Sets QMR_FRAMES for one scope.
struct FrameLimit {
    // setenv's last argument 1 overwrites any value already set. The destructor unsets the
    // variable rather than restoring an earlier value.
    explicit FrameLimit(const char* frames) { setenv("QMR_FRAMES", frames, 1); }
    ~FrameLimit() { unsetenv("QMR_FRAMES"); }
};

int pushQuit(lua_State*) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    return 0;
}

/// The close button of the game's window (the newest window there is).
int pushClose(lua_State*) {
    // Scans window IDs downward from 1000 and takes the first one that exists, the highest ID, as
    // the game's window. If none exists, nothing is pushed.
    for (Uint32 id = 1000; id > 0; --id)
        if (SDL_GetWindowFromID(id)) {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            event.window.windowID = id;
            SDL_PushEvent(&event);
            break;
        }
    return 0;
}

// Every case appends its own 更新游戏 to these counters, so updates and draws can be compared per
// case.
constexpr const char* kCounting =
    "updates, draws = 0, 0\n"
    "function 显示游戏() draws = draws + 1 end\n";

// The cases show where in a frame each ending takes effect. An update returning true stops the
// loop before that frame's draw (3 updates, 2 draws). kel.quit, a quit event and the close button
// all let the frame draw first (2 2, 4 4, 3 3). Closing the window in the update skips the draw (2
// 1). With no update, only the frame limit ends the loop (0 updates, 3 draws). A limit that is no
// number ("x") is ignored, so the update ends the loop. After every ending the window is closed.
TEST(Loop, EndsAsTheGameOrTheFrameLimitSays) {
    struct Case {
        const char* what;
        const char* frames;  // QMR_FRAMES, "" for none; 50 keeps a broken ending from hanging
        const char* update;
        const char* expected;  // updates, draws, window still open
    };
    const Case cases[] = {
        {"frame limit", "5", "function 更新游戏() updates = updates + 1 end", "5 5 false"},
        {"update returns true", "50", "function 更新游戏() updates = updates + 1 return updates == 3 end", "3 2 false"},
        {"quit ends after the frame", "50", "function 更新游戏() updates = updates + 1 if updates == 2 then kel.quit() end end",
         "2 2 false"},
        {"window closed by the user", "50", "function 更新游戏() updates = updates + 1 if updates == 4 then pushQuit() end end",
         "4 4 false"},
        {"close button", "50", "function 更新游戏() updates = updates + 1 if updates == 3 then pushClose() end end",
         "3 3 false"},
        {"window closed by the game", "50", "function 更新游戏() updates = updates + 1 if updates == 2 then kel.window.close() end end",
         "2 1 false"},
        {"update missing", "3", "", "0 3 false"},
        {"frame limit that is no number", "x", "function 更新游戏() updates = updates + 1 return updates == 2 end", "2 1 false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit is set before the GameState is made and stays until the end of this loop pass.
        FrameLimit limit(c.frames);
        GameState game;
        // pushQuit and pushClose are made Lua globals so the update function can call them
        // mid-loop.
        Kel_pushcfunction(game.L, pushQuit);
        Kel_setglobal(game.L, "pushQuit");
        Kel_pushcfunction(game.L, pushClose);
        Kel_setglobal(game.L, "pushClose");
        EXPECT_EQ(game.run(std::string(kCounting) + c.update +
                           "\nkel.window.open('loop', 64, 48) kel.run(0) return updates, draws, kel.window.isOpen()"),
                  c.expected);
    }
}

// With neither 更新游戏 nor 显示游戏 and no rate, only the frame limit of 3 ends the loop, which then
// closes the window.
TEST(Loop, RunsWithoutAnyGameFunction) {
    FrameLimit limit("3");
    GameState game;
    EXPECT_EQ(game.run("kel.window.open('empty', 64, 48) kel.run() return kel.window.isOpen()"), "false");
}

// The first run reads back the cleared colour inside the draw without ever presenting. The second
// run's draw presents on its own, and the loop still runs to its limit. The same GameState keeps
// the global seen, which is why the second run returns the first run's value.
TEST(Loop, DrawingReachesTheFrameAndPresentingIsOptional) {
    FrameLimit limit("2");
    GameState game;
    EXPECT_EQ(game.run("function 显示游戏() kel.graphics.beginFrame() kel.graphics.clear(-12042869) "
                       "seen = kel.graphics.pixel(5, 5) end "
                       "kel.window.open('draw', 64, 48) kel.run(60) return seen"),
              "-12042869");
    EXPECT_EQ(game.run("function 显示游戏() kel.graphics.clear(-1) kel.graphics.present() end "
                       "kel.window.open('draw', 64, 48) kel.run(60) return seen"),
              "-12042869");
}

// The chunk name "@game.lua" makes the error read game.lua:3, the line of error().
TEST(Loop, ErrorInTheGamePropagatesWithItsLineAndClosesTheWindow) {
    GameState game;
    const std::string result = game.run(
        "function 显示游戏()\n"
        "  kel.graphics.clear(-1)\n"
        "  error('画不出来')\n"
        "end\n"
        "kel.window.open('broken', 64, 48)\n"
        "kel.run()\n",
        "@game.lua");
    EXPECT_EQ(result, "error: game.lua:3: 画不出来");
    // A failing draw still leaves the window closed.
    EXPECT_EQ(game.run("return kel.window.isOpen()"), "false");
    // The loop can run again afterwards.
    EXPECT_EQ(game.run("显示游戏 = nil function 更新游戏() return true end kel.window.open() kel.run() "
                       "return kel.window.isOpen()"),
              "false");
}

// Calling kel.run from inside a running update is refused, and after that failure the window is
// closed.
TEST(Loop, ErrorsOfTheLoopItself) {
    GameState game;
    EXPECT_EQ(game.run("kel.run()"), "error: test:1: 请先创建游戏窗口（KEL引擎.创建）");
    EXPECT_EQ(game.run("kel.window.open() function 更新游戏() kel.run() end kel.run()"), "error: test:1: 启动: 游戏已在运行");
    EXPECT_EQ(game.run("return kel.window.isOpen()"), "false");
    // A rate that is not a number is refused with its Lua type named.
    EXPECT_EQ(game.run("kel.window.open() kel.run('快')"), "error: test:1: 启动: 参数 1（帧率）应为数值，实际是 string");
    // A rate that would wait for hours a frame, or overflow the wait, is refused; 0 is no pacing.
    for (const char* rate : {"0.0001", "1e-20", "-60", "1001"})
        EXPECT_EQ(game.run(std::string("kel.window.open() kel.run(") + rate + ")"),
                  std::string("error: test:1: 启动: 参数 1（帧率）应为 0（不限速）或 1 到 1000 之间的数，实际是 ") + rate);
    // 0/0 is NaN, which fails the finiteness check before the range check.
    EXPECT_EQ(game.run("kel.window.open() kel.run(0/0)"), "error: test:1: 启动: 参数 1（帧率）应为有限数值，实际是 nan");
    // The eighth argument of kel.window.open is a rate too, and it is held to the same range.
    EXPECT_EQ(game.run("kel.window.open('rate', 10, 10, false, false, false, false, 0.0001)"),
              "error: test:1: 创建: 参数 8（帧率）应为 0（不限速）或 1 到 1000 之间的数，实际是 0.0001");
}

// With a frame limit, kel.window.isOpen turns false after the fifth present, which ends the
// script's own while loop.
TEST(Loop, AGameWithItsOwnLoopEndsAfterTheFrameLimit) {
    FrameLimit limit("5");
    GameState game;
    EXPECT_EQ(game.run("kel.window.open('own loop', 64, 48) local frames = 0 "
                       "while kel.window.isOpen() do frames = frames + 1 kel.graphics.present() end return frames"),
              "5");
}

// Outside a loop, sleep waits at least 20 ms on the clock. frameTime and fps are 0 until a loop
// has run.
TEST(Time, ClockFrameTimeAndRate) {
    FrameLimit limit("3");
    GameState game;
    EXPECT_EQ(game.run("local a = kel.time.ms() kel.time.sleep(20) local b = kel.time.ms() "
                       "return a >= 0, b - a >= 20, kel.time.frameTime(), kel.time.fps()"),
              "true true 0 0");
    // The update sleeps 5 ms in each of the 3 frames, so the last frame time is at least 5.
    EXPECT_EQ(game.run("function 更新游戏() kel.time.sleep(5) end kel.window.open('t', 10, 10) kel.run(0) "
                       "return kel.time.frameTime() >= 5, kel.time.fps() >= 0"),
              "true true");
}

// Game time at frame n is n × 1000 / rate ms. For 60: 120 × 16.667 = 2000, and the frame time is
// 16.667. For 1000: 5 × 1 = 5. Rate 0 runs as fast as it can but counts time as if at 60.
TEST(Time, AHeadlessLoopRunsOnGameTimeOneFrameAtItsRate) {
    struct Case {
        const char* rate;
        int frames;
        const char* seen;  // game time, frame time and frame rate in the last frame
    };
    const Case cases[] = {
        {"60", 120, "2000.000 16.667 60"},
        {"30", 30, "1000.000 33.333 30"},
        {"1000", 5, "5.000 1.000 1000"},
        // As fast as it can: game time goes as at 60 frames a second.
        {"0", 60, "1000.000 16.667 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        GameState game;
        EXPECT_EQ(game.run("local n, seen = 0 function 更新游戏() n = n + 1 if n == " + std::to_string(c.frames) +
                           " then seen = string.format('%.3f %.3f %d', kel.time.ms(), kel.time.frameTime(), "
                           "kel.time.fps()) return true end end "
                           "kel.window.open('t', 10, 10) kel.run(" + c.rate + ") return seen"),
                  c.seen);
    }
    // A delay moves game time on rather than waiting (a day would time the test out).
    GameState game;
    // At rate 50, each frame adds 20 ms, and the sleep in frame 2 adds its full length at once. By
    // frame 3: 3 × 20 + 86400000 = 86400060.
    EXPECT_EQ(game.run("local n, seen = 0 function 更新游戏() n = n + 1 if n == 2 then kel.time.sleep(86400000) end "
                       "if n == 3 then seen = kel.time.ms() return true end end "
                       "kel.window.open('t', 10, 10) kel.run(50) return seen"),
              "86400060");
    // A game with its own loop moves on by a frame at each present, at the rate its window was
    // made with (60 a second by default), whatever rate an earlier loop ran at.
    GameState ownLoop;
    // Right after the window opens, time is 0. Thirty presents at the default 60 a second give 30
    // × 1000 / 60 = 500.
    EXPECT_EQ(ownLoop.run("kel.window.open('t', 10, 10) local before = kel.time.ms() "
                          "for i = 1, 30 do kel.graphics.present() end return before, kel.time.ms()"),
              "0 500");
    GameState slowOwnLoop;
    // The earlier kel.run(50) does not set the pace of the later loop. The window reopened with
    // rate 30 gives 30 × 33.33 ms = 1000, and frameTime prints as 1000 / 30 to 14 significant
    // digits.
    EXPECT_EQ(slowOwnLoop.run("local n = 0 function 更新游戏() n = n + 1 return n == 2 end "
                              "kel.window.open('t', 10, 10) kel.run(50) "
                              "kel.window.open('t', 10, 10, false, false, false, false, 30) local before = kel.time.ms() "
                              "for i = 1, 30 do kel.graphics.present() end return kel.time.ms() - before, kel.time.frameTime()"),
              "1000 33.333333333333");
}

}  // namespace
}  // namespace qmr::test
