// kel.run: the frame loop, its endings, its errors; kel.time.
#include <SDL.h>

#include "GameState.h"

namespace qmr::test {
namespace {

/// Sets QMR_FRAMES for one scope.
struct FrameLimit {
    explicit FrameLimit(const char* frames) { setenv("QMR_FRAMES", frames, 1); }
    ~FrameLimit() { unsetenv("QMR_FRAMES"); }
};

int pushQuit(lua_State*) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    return 0;
}

constexpr const char* kCounting =
    "updates, draws = 0, 0\n"
    "function 显示游戏() draws = draws + 1 end\n";

TEST(Loop, EndsAsTheGameOrTheFrameLimitSays) {
    struct Case {
        const char* what;
        const char* frames;  // QMR_FRAMES, "" for none
        const char* update;
        const char* expected;  // updates, draws, window still open
    };
    const Case cases[] = {
        {"frame limit", "5", "function 更新游戏() updates = updates + 1 end", "5 5 false"},
        {"update returns true", "", "function 更新游戏() updates = updates + 1 return updates == 3 end", "3 2 false"},
        {"quit ends after the frame", "", "function 更新游戏() updates = updates + 1 if updates == 2 then kel.quit() end end",
         "2 2 false"},
        {"window closed by the user", "", "function 更新游戏() updates = updates + 1 if updates == 4 then pushQuit() end end",
         "4 4 false"},
        {"window closed by the game", "", "function 更新游戏() updates = updates + 1 if updates == 2 then kel.window.close() end end",
         "2 1 false"},
        {"update missing", "3", "", "0 3 false"},
        {"frame limit that is no number", "x", "function 更新游戏() updates = updates + 1 return updates == 2 end", "2 1 false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameLimit limit(c.frames);
        GameState game;
        Kel_pushcfunction(game.L, pushQuit);
        Kel_setglobal(game.L, "pushQuit");
        EXPECT_EQ(game.run(std::string(kCounting) + c.update +
                           "\nkel.window.open('loop', 64, 48) kel.run(0) return updates, draws, kel.window.isOpen()"),
                  c.expected);
    }
}

TEST(Loop, RunsWithoutAnyGameFunction) {
    FrameLimit limit("3");
    GameState game;
    EXPECT_EQ(game.run("kel.window.open('empty', 64, 48) kel.run() return kel.window.isOpen()"), "false");
}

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
    EXPECT_EQ(game.run("return kel.window.isOpen()"), "false");
    // The loop can run again afterwards.
    EXPECT_EQ(game.run("显示游戏 = nil function 更新游戏() return true end kel.window.open() kel.run() "
                       "return kel.window.isOpen()"),
              "false");
}

TEST(Loop, ErrorsOfTheLoopItself) {
    GameState game;
    EXPECT_EQ(game.run("kel.run()"), "error: test:1: 请先创建游戏窗口（KEL引擎.创建）");
    EXPECT_EQ(game.run("kel.window.open() function 更新游戏() kel.run() end kel.run()"), "error: test:1: 启动: 游戏已在运行");
    EXPECT_EQ(game.run("return kel.window.isOpen()"), "false");
    EXPECT_EQ(game.run("kel.window.open() kel.run('快')"), "error: test:1: 启动: 参数 1（帧率）应为数值，实际是 string");
}

TEST(Time, ClockFrameTimeAndRate) {
    FrameLimit limit("3");
    GameState game;
    EXPECT_EQ(game.run("local a = kel.time.ms() kel.time.sleep(20) local b = kel.time.ms() "
                       "return a >= 0, b - a >= 20, kel.time.frameTime(), kel.time.fps()"),
              "true true 0 0");
    EXPECT_EQ(game.run("function 更新游戏() kel.time.sleep(5) end kel.window.open('t', 10, 10) kel.run(0) "
                       "return kel.time.frameTime() >= 5, kel.time.fps() >= 0"),
              "true true");
}

}  // namespace
}  // namespace qmr::test
