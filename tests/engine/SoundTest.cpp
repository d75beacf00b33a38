// kel.sound on the dummy audio device, and without any device; what the library's sound
// commands make heard, recorded by the disk audio driver.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "LibraryGame.h"

namespace qmr::test {
namespace {

// print is replaced so any warning is counted. Zero lines means every call here, including the
// volume of -5, runs without a word on the dummy device.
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
    // A missing file raises an error naming it, for effects and music alike.
    EXPECT_EQ(game.run("kel.sound.load('nothere.wav')"), "error: test:1: 声音无法加载：nothere.wav（找不到这个文件）");
    EXPECT_EQ(game.run("kel.sound.music('nothere.ogg')"), "error: test:1: 声音无法加载：nothere.ogg（找不到这个文件）");
    // What is no file says so at once: a FIFO is not waited on.
    std::filesystem::create_directory(game.file("folder.wav"));
    // Opening a FIFO for reading blocks until a writer appears, so a prompt error here shows the
    // file's kind is checked before it is opened.
    ASSERT_EQ(::mkfifo(game.file("pipe.ogg").c_str(), 0600), 0);
    EXPECT_EQ(game.run("kel.sound.load('" + game.file("folder.wav") + "')"),
              "error: test:1: 声音无法加载：" + game.file("folder.wav") + "（是一个目录）");
    EXPECT_EQ(game.run("kel.sound.music('" + game.file("pipe.ogg") + "')"),
              "error: test:1: 声音无法加载：" + game.file("pipe.ogg") + "（是一个命名管道，不是普通文件）");
}

TEST(Sound, WithoutADeviceOneLineThenNothing) {
    // With a driver name that does not exist, the device cannot open. The first load prints one
    // line, and every later call stays silent. The handles are still userdata, and the queries
    // give inert answers: playing false, length -1, position 0.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        GameState game;
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        EXPECT_EQ(game.run("lines = {} print = function(s) lines[#lines + 1] = s end "
                           "local s = kel.sound.load('nothere.wav') kel.sound.play(s, 100, true) kel.sound.stop(s) "
                           "local m = kel.sound.music('nothere.ogg') kel.sound.playMusic(m) kel.sound.stopMusic() "
                           "kel.sound.load('again.wav') "
                           "local playing = kel.sound.playing(s, kel.sound.play(s, 100, true, 2, -1)) "
                           "local ok, why = kel.sound.seekMusic(m, 3) "
                           "return type(s), type(m), #lines, lines[1]:sub(1, 24), playing, ok, why, "
                           "kel.sound.musicLength(m), kel.sound.musicPosition(m), kel.sound.musicPlaying(m)"),
                  "userdata userdata 1 声音设备不可用： false false 这首音乐没有在播放 -1 0 false");
    }
    // Restores the dummy driver for the tests that follow.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}


constexpr int kRate = 44100;

/// Writes `seconds` of a `hertz` sine as a 16-bit mono WAV at 44100 Hz.
void writeTone(const std::string& path, double hertz, double seconds) {
    std::string samples;
    const int count = static_cast<int>(seconds * kRate);
    for (int i = 0; i < count; ++i) {
        // Sample i is at time i / 44100, with amplitude 12000 of the int16 range, written low byte
        // first. 0.4 seconds gives 17640 samples, or 35280 bytes.
        const auto value = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * hertz * i / kRate)));
        samples += static_cast<char>(value & 0xFF);
        samples += static_cast<char>((value >> 8) & 0xFF);
    }
    writePcmWav(path, kRate, 16, samples);
}

/// Waits (ten seconds at most) until the dialect expression `condition` is true in `game`.
bool waitFor(GameState& game, const std::string& condition) {
    // 500 polls 20 ms apart make the ten seconds. The condition is prefixed with 返回 so its value
    // comes back as text.
    for (int i = 0; i < 500; ++i) {
        if (game.run("返回 " + condition) == "true") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

/// What a recording holds from its first to its last audible frame.
struct Heard {
    std::vector<std::int16_t> left, right;
    // The number of stereo frames divided by 44100.
    double seconds() const { return static_cast<double>(left.size()) / kRate; }
    /// Of left and right together, from their zero crossings.
    double frequency() const {
        // A sine changes sign twice per cycle. For 440 Hz over 0.4 s that is about 352 crossings,
        // giving 176 cycles / 0.4 s = 440 Hz.
        int crossings = 0;
        for (std::size_t i = 1; i < left.size(); ++i)
            if ((left[i - 1] + right[i - 1] >= 0) != (left[i] + right[i] >= 0)) ++crossings;
        return crossings / 2.0 / seconds();
    }
    static double energy(const std::vector<std::int16_t>& side) {
        double sum = 0;
        // Squares are summed as doubles, so long loud recordings cannot overflow.
        for (const std::int16_t s : side) sum += static_cast<double>(s) * s;
        return sum;
    }
    /// The loudest sample of either side between `from` and `to` seconds into what is heard.
    int peak(double from, double to) const {
        int loudest = 0;
        // The end is clipped to the recording, and when from lies past it the loop is empty and 0
        // comes back.
        const auto first = static_cast<std::size_t>(from * kRate), last = std::min(left.size(), static_cast<std::size_t>(to * kRate));
        for (std::size_t i = first; i < last; ++i) loudest = std::max({loudest, std::abs(left[i]), std::abs(right[i])});
        return loudest;
    }
};

/// What `play` makes heard in a library game on the disk audio driver (16-bit stereo frames at
/// 44100 Hz, written until the game closes).
Heard record(const std::function<void(LibraryGame&)>& play) {
    // The folder outlives the game, so the raw file can be read once the game is closed.
    TempProgramFolder out;
    {
        LibraryGame game(false);
        // The driver is chosen after the game is built and before play runs; dummy is restored
        // once the game's scope has ended.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.file("heard.raw").c_str(), 1);
        play(game);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    const std::string bytes = out.read("heard.raw");
    // The samples are interleaved left, right, and an odd trailing byte is dropped.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // A frame is audible when |left| + |right| exceeds 64. Silence is trimmed from both ends, so
    // seconds() measures only the sound.
    auto audible = [&](std::size_t frame) { return std::abs(samples[2 * frame]) + std::abs(samples[2 * frame + 1]) > 64; };
    const std::size_t frames = samples.size() / 2;
    std::size_t first = 0, last = frames;
    while (first < frames && !audible(first)) ++first;
    while (last > first && !audible(last - 1)) --last;
    Heard heard;
    for (std::size_t i = first; i < last; ++i) {
        heard.left.push_back(samples[2 * i]);
        heard.right.push_back(samples[2 * i + 1]);
    }
    return heard;
}

TEST(Sound, PitchChangesTheFrequencyAndTheLength) {
    struct Case {
        const char* pitch;
        double hertz, seconds;
    };
    // The third argument of 播放 is the pitch. Pitch 2 turns the 440 Hz, 0.4 s tone into 880 Hz for
    // 0.2 s, and 0.5 turns it into 220 Hz for 0.8 s.
    for (const Case c : {Case{"1", 440, 0.4}, Case{"2", 880, 0.2}, Case{"0.5", 220, 0.8}}) {
        SCOPED_TRACE(c.pitch);
        const Heard heard = record([&](LibraryGame& game) {
            writeTone(game.file("la.wav"), 440, 0.4);
            EXPECT_EQ(game.run("声 = 音效.载入('" + game.file("la.wav") + "') 实例 = 声:播放(100, 假, " + c.pitch +
                               ") 返回 实例:是否播放中()"),
                      "true");
            // Waiting for the play to end keeps the whole sound in the recording before the game
            // closes.
            EXPECT_TRUE(waitFor(game, "not 实例:是否播放中()"));
        });
        EXPECT_NEAR(heard.frequency(), c.hertz, c.hertz * 0.02);
        EXPECT_NEAR(heard.seconds(), c.seconds, 0.02);
    }
}

TEST(Sound, BalanceMovesTheSoundBetweenTheSides) {
    struct Case {
        const char* balance;
        double leftOverRight;  // energy
    };
    // The fourth argument is the balance. The 1e9 marks the all-left case, where right must be
    // nearly silent. Otherwise left energy must be right energy times the ratio, within 2% of the
    // total: 0 gives equal sides, and 0.5 gives left a quarter of right.
    for (const Case c : {Case{"-1", 1e9}, Case{"1", 0}, Case{"0", 1}, Case{"0.5", 0.25}}) {
        SCOPED_TRACE(c.balance);
        const Heard heard = record([&](LibraryGame& game) {
            writeTone(game.file("la.wav"), 440, 0.2);
            EXPECT_EQ(game.run("声 = 音效.载入('" + game.file("la.wav") + "') 实例 = 声:播放(100, 假, 1, " + c.balance + ")"), "");
            EXPECT_TRUE(waitFor(game, "not 实例:是否播放中()"));
        });
        const double left = Heard::energy(heard.left), right = Heard::energy(heard.right);
        ASSERT_GT(left + right, 0);
        if (c.leftOverRight > 1e6)
            EXPECT_LT(right, left * 1e-4);
        else
            EXPECT_NEAR(left, right * c.leftOverRight, (left + right) * 0.02);
    }
}

TEST(Sound, EachPlayIsControlledByItsOwnHandleOnly) {
    LibraryGame game(false);
    writeWav(game.file("声.wav"));
    // Both plays loop; 乙 also has pitch 2 and balance 0.5.
    ASSERT_EQ(game.run("声 = 音效.载入('" + game.file("声.wav") + "') 甲 = 声:播放(100, 真) 乙 = 声:播放(100, 真, 2, 0.5)"), "");
    EXPECT_EQ(game.run("甲:停止播放() 返回 甲:是否播放中(), 乙:是否播放中()"), "false true");
    // The next play takes the channel 甲 had: 甲 no longer reaches it.
    EXPECT_EQ(game.run("丙 = 声:播放(100, 真) 返回 丙[2] == 甲[2]"), "true");
    // Every command through 甲 now leaves 丙 playing, even though both hold the same channel, so a
    // handle reaches only its own play.
    EXPECT_EQ(game.run("甲:暂停() 甲:置音量(0) 甲:置音调(3) 甲:置声道平衡(1) 甲:停止播放() 返回 丙:是否播放中()"), "true");
    EXPECT_EQ(game.run("乙:暂停() 返回 乙:是否播放中(), 丙:是否播放中()"), "false true");
    EXPECT_EQ(game.run("乙:继续() 乙:置音量(20) 乙:置音调(0.1) 乙:置声道平衡(-1) 返回 乙:是否播放中()"), "true");
    // Stopping the effect stops every play of it.
    EXPECT_EQ(game.run("声:停止播放() 返回 乙:是否播放中(), 丙:是否播放中()"), "false false");
    // A handle made up by the game controls nothing.
    EXPECT_EQ(game.run("丁 = 声:播放(100, 真) 冒充 = setmetatable({ 声[1], 丁[2], 丁[3] + 1 }, 声音实例) 冒充:停止播放() "
                       "setmetatable({ 声[1], '左', {} }, 声音实例):停止播放() 返回 丁:是否播放中(), 冒充:是否播放中()"),
              "true false");
}

TEST(Sound, MusicSeeksTellsItsPlaceAndLength) {
    const Heard heard = record([](LibraryGame& game) {
        writeTone(game.file("曲.wav"), 440, 2.0);
        ASSERT_EQ(game.run("曲 = 音乐.载入('" + game.file("曲.wav") + "') 返回 math.abs(曲:总长度() - 2) < 0.001"), "true");
        // Before playing, the music is not playing, sits at position 0, and a seek fails with a
        // reason.
        EXPECT_EQ(game.run("返回 曲:是否播放中(), 曲:当前位置(), 曲:跳到(1)"), "false 0 false 这首音乐没有在播放");
        // This mixer moves WAV music to whole seconds only.
        EXPECT_EQ(game.run("曲:播放(100, 假) 返回 曲:跳到(1)"), "true");
        // After the seek to 1 s, the position lies between 1 and 1.5 and the music is still
        // playing.
        EXPECT_EQ(game.run("返回 曲:当前位置() >= 1, 曲:当前位置() < 1.5, 曲:是否播放中()"), "true true true");
        EXPECT_EQ(game.run("曲:暂停() 返回 曲:是否播放中()"), "false");
        EXPECT_EQ(game.run("曲:继续() 返回 曲:是否播放中()"), "true");
        EXPECT_TRUE(waitFor(game, "not 曲:是否播放中()"));
        // Once the music has ended, its position reads 0 again.
        EXPECT_EQ(game.run("返回 曲:当前位置()"), "0");
    });
    // Its first half was skipped.
    EXPECT_GT(heard.seconds(), 0.9);
    EXPECT_LT(heard.seconds(), 1.3);
}

TEST(Sound, MusicFadesInAndOut) {
    const Heard heard = record([](LibraryGame& game) {
        writeTone(game.file("曲.wav"), 440, 2.0);
        // The third argument fades the music in over 300 ms.
        ASSERT_EQ(game.run("曲 = 音乐.载入('" + game.file("曲.wav") + "') 曲:播放(100, 假, 300)"), "");
        EXPECT_TRUE(waitFor(game, "曲:当前位置() > 0.8"));
        // Right after the 300 ms fade-out starts, the music still counts as playing.
        EXPECT_EQ(game.run("曲:渐出停止(300) 返回 曲:是否播放中()"), "true");
        // Another piece of music going away leaves the fading one alone.
        writeTone(game.file("另一首.wav"), 220, 0.5);
        // A second music is loaded, dropped and collected twice, and the fading music must still
        // be playing afterwards.
        EXPECT_EQ(game.run("局部 另一首 = 音乐.载入('" + game.file("另一首.wav") + "') 另一首 = 空 "
                           "collectgarbage() collectgarbage() 返回 曲:是否播放中()"),
                  "true");
        EXPECT_TRUE(waitFor(game, "not 曲:是否播放中()"));
    });
    // It played past 0.8 s and then faded for 300 ms, so the sound lasts more than 1 s but less
    // than the tone's full 2 s.
    ASSERT_GT(heard.seconds(), 1.0);
    ASSERT_LT(heard.seconds(), 1.9);  // stopped before its end
    // The peak between 0.5 and 0.7 s stands for full volume, near the tone's 12000.
    const int full = heard.peak(0.5, 0.7);
    EXPECT_GT(full, 10000);
    // The first and last 50 ms stay under half that peak, showing the fade in and the fade out.
    EXPECT_LT(heard.peak(0, 0.05), full / 2);
    EXPECT_LT(heard.peak(heard.seconds() - 0.05, heard.seconds()), full / 2);
}

}  // namespace
}  // namespace qmr::test
