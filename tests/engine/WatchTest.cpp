// The watch over a running game: a frame that does not end is reported with its place, once;
// a stop asked from outside reports the place even of a compiled endless loop and ends the process.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "CapturedState.h"
#include "kel.h"

namespace qmr::test {
namespace {

/// A game whose second frame busies itself for `seconds` (of processor time, so nothing of it
/// waits in C; the game's clock stands still within a headless frame), then ends after its fourth frame.
std::string slowFrame(double seconds) {
    return "local kel = require('kel') kel.window.open('slow', 32, 32)\n"
           "local frames = 0\n"
           "function 更新游戏()\n"
           "  frames = frames + 1\n"
           "  local till = os.clock() + " + std::to_string(seconds) + "\n"
           "  if frames == 2 then\n"
           "    while os.clock() < till do end\n"
           "  end\n"
           "  return frames == 4\n"
           "end\n"
           "kel.run(0)\n";
}

TEST(Watch, AFrameThatDoesNotEndIsReportedOnceWithItsPlace) {
    CapturedState game("@Game.lua");
    ASSERT_EQ(Kel_watch(game.L, 0.2), 0);
    ASSERT_EQ(game.run(slowFrame(1.2)), 0) << game.all();
    EXPECT_EQ(game.all(),
              "0|游戏已有 0.2 秒没有画出新的一帧，正在执行 Game.lua:7\n"
              "0|调用经过：\n"
              "0|  Game.lua:7: 在函数 '更新游戏' 中\n"
              "0|  [C]: 在函数 'run' 中\n"
              "0|  Game.lua:11: 在脚本主体中\n");
}

TEST(Watch, NothingIsReportedOfFramesOnTimeOrWithoutAWindow) {
    CapturedState game("@Game.lua");
    ASSERT_EQ(Kel_watch(game.L, 0.2), 0);
    // Quick frames, then a long computation with no window open.
    ASSERT_EQ(game.run(slowFrame(0.01) + "local till = os.clock() + 0.6 while os.clock() < till do end\n"), 0)
        << game.all();
    EXPECT_EQ(game.all(), "");
}

TEST(Watch, AStopReportsTheLineOfACompiledEndlessLoopAndEndsTheProcess) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(output[0]);
        lua_State* L = Kel_newstate();
        Kel_openlibs(L);
        Kel_setoutput(L, [](void* fd, const char* text, size_t length, int kind) {
            const std::string line = std::to_string(kind) + "|" + std::string(text, length) + "\n";
            [[maybe_unused]] const ssize_t n = ::write(*static_cast<int*>(fd), line.data(), line.size());
        }, &output[1]);
        Kel_watch(L, 0);
        std::thread([L] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Kel_stopandreport(L);
        }).detach();
        // No call in the loop: once compiled, only the profiler's check gets it out.
        const std::string game = "local n = 0\nwhile true do\n  n = n + 1\nend\n";
        Kel_runbuffer(L, game.data(), game.size(), "@Endless.lua");
        std::_Exit(3);  // the loop never ends by itself
    }
    ::close(output[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), KEL_STOPPED_STATUS) << text;
    EXPECT_EQ(text.rfind("0|游戏停止时正在执行 Endless.lua:3\n0|调用经过：\n", 0), 0u) << text;
}

}  // namespace
}  // namespace qmr::test
