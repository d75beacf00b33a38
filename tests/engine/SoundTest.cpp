// kel.sound on the dummy audio device, and without any device.
#include <cstring>
#include <fstream>

#include "GameState.h"

namespace qmr::test {
namespace {

/// Writes a tenth of a second of 8-bit mono silence as a WAV file.
void writeWav(const std::string& path) {
    const std::uint32_t rate = 8000, samples = rate / 10;
    std::string bytes = "RIFF";
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto put16 = [&](std::uint16_t v) { bytes += static_cast<char>(v & 0xFF); bytes += static_cast<char>(v >> 8); };
    put32(36 + samples);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    put32(rate);  // bytes per second
    put16(1);     // block
    put16(8);     // bits
    bytes += "data";
    put32(samples);
    bytes.append(samples, static_cast<char>(128));
    std::ofstream(path, std::ios::binary) << bytes;
}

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
    const std::string missing = game.run("kel.sound.load('nothere.wav')");
    EXPECT_EQ(missing.rfind("error: test:1: 声音无法加载: nothere.wav（", 0), 0u) << missing;
    const std::string music = game.run("kel.sound.music('nothere.ogg')");
    EXPECT_EQ(music.rfind("error: test:1: 声音无法加载: nothere.ogg（", 0), 0u) << music;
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
