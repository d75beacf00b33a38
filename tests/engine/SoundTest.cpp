// kel.sound on the dummy audio device, and without any device.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "GameState.h"

namespace qmr::test {
namespace {

TEST(Sound, EffectsAndMusicPlayOnTheDummyDevice) {
    GameState game;
    writeWav(game.file("beep.wav"));
    const std::string path = game.file("beep.wav");
    EXPECT_EQ(game.run("lines = {} print = function(s) lines[#lines + 1] = s end "
                       "local s = kel.sound.load('" + path + "') "
                       "kel.sound.play(s) kel.sound.play(s, 50, true) kel.sound.stop(s) kel.sound.play(s, 300) kel.sound.stop() "
                       "local m = kel.sound.music('" + path + "') "
                       "kel.sound.playMusic(m, 40) kel.sound.pauseMusic() kel.sound.resumeMusic() "
                       "kel.sound.musicVolume(-5) kel.sound.stopMusic() kel.sound.playMusic(m, 100, false) "
                       "return type(s), type(m), #lines"),
              "userdata userdata 0");
}

TEST(Sound, MissingFileIsNamed) {
    GameState game;
    EXPECT_EQ(game.run("kel.sound.load('nothere.wav')"), "error: test:1: 声音无法加载：nothere.wav（找不到这个文件）");
    EXPECT_EQ(game.run("kel.sound.music('nothere.ogg')"), "error: test:1: 声音无法加载：nothere.ogg（找不到这个文件）");
    // What is no file says so at once: a FIFO is not waited on.
    std::filesystem::create_directory(game.file("folder.wav"));
    ASSERT_EQ(::mkfifo(game.file("pipe.ogg").c_str(), 0600), 0);
    EXPECT_EQ(game.run("kel.sound.load('" + game.file("folder.wav") + "')"),
              "error: test:1: 声音无法加载：" + game.file("folder.wav") + "（是一个目录）");
    EXPECT_EQ(game.run("kel.sound.music('" + game.file("pipe.ogg") + "')"),
              "error: test:1: 声音无法加载：" + game.file("pipe.ogg") + "（是一个命名管道，不是普通文件）");
}

TEST(Sound, WithoutADeviceOneLineThenNothing) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        GameState game;
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        EXPECT_EQ(game.run("lines = {} print = function(s) lines[#lines + 1] = s end "
                           "local s = kel.sound.load('nothere.wav') kel.sound.play(s, 100, true) kel.sound.stop(s) "
                           "local m = kel.sound.music('nothere.ogg') kel.sound.playMusic(m) kel.sound.stopMusic() "
                           "kel.sound.load('again.wav') "
                           "return type(s), type(m), #lines, lines[1]:sub(1, 24)"),
                  "userdata userdata 1 声音设备不可用：");
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace qmr::test
