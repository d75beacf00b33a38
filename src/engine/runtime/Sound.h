// Sound effects and background music through SDL_mixer. Without an audio device every call
// does nothing, and loading still gives a handle.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace kel {

/// One loaded effect; empty when the device is unavailable.
struct SoundEffect {
    Mix_Chunk* chunk = nullptr;
    ~SoundEffect();
};

/// One opened piece of music; empty when the device is unavailable.
struct SoundMusic {
    Mix_Music* music = nullptr;
    ~SoundMusic();
};

/// One sound effect that was started: the channel it took and that channel's serial at the
/// time. Once the sound ends or the channel plays something else, it controls nothing.
struct PlayingSound {
    int channel = -1;
    std::uint32_t serial = 0;
};

/// How a channel plays its effect: read from the effect's samples at its own rate (the pitch),
/// filled in by the mixer's thread. `rate` may change while it plays.
struct Voice {
    const std::int16_t* samples = nullptr;
    std::size_t frames = 0;
    int channels = 2;
    bool loop = false;
    double position = 0;  // in frames of the effect; the mixer's thread alone moves it
    std::atomic<double> rate{1.0};
    std::atomic<bool> ended{false};
    std::uint32_t serial = 0;
};

class Sound {
public:
    static constexpr int kChannels = 32;

    ~Sound();

    /// Opens the device on first use. False when it is unavailable; `reason` then says why
    /// the first time only (later calls leave it empty).
    bool ensureDevice(std::string& reason);
    bool available() const { return open_; }

    /// Loads a WAV or OGG effect into `effect`. Throws std::runtime_error
    /// "声音无法加载: <path>（<reason>）" when the file cannot be read.
    void load(const char* path, SoundEffect& effect);
    /// Opens OGG, MP3 or WAV music. Throws as load does.
    void openMusic(const char* path, SoundMusic& music);

    /// Starts `effect` on a free channel: volume 0-100, `pitch` a rate factor (2 an octave
    /// higher), `pan` -1 (left) to 1 (right). Without a device or a free channel the result
    /// controls nothing.
    PlayingSound play(const SoundEffect& effect, double volume, bool loop, double pitch = 1, double pan = 0);
    /// Stops every channel playing `effect`, or every channel when it is null.
    void stop(const SoundEffect* effect);

    /// What one started sound does; each does nothing once `sound` no longer plays `effect`.
    bool isPlaying(const SoundEffect& effect, PlayingSound sound) const;
    void stop(const SoundEffect& effect, PlayingSound sound);
    void pause(const SoundEffect& effect, PlayingSound sound);
    void resume(const SoundEffect& effect, PlayingSound sound);
    void volume(const SoundEffect& effect, PlayingSound sound, double volume);
    void pitch(const SoundEffect& effect, PlayingSound sound, double pitch);
    void pan(const SoundEffect& effect, PlayingSound sound, double pan);

    /// Plays `music` from the start, fading in over `fadeMs` milliseconds when above 0.
    void playMusic(const SoundMusic& music, double volume, bool loop, double fadeMs = 0);
    void stopMusic();
    /// Fades the music out over `ms` milliseconds, then stops it.
    void fadeOutMusic(double ms);
    void pauseMusic();
    void resumeMusic();
    void musicVolume(double volume);
    /// True while `music` is the music playing (a fade included) and not paused.
    bool isPlaying(const SoundMusic& music) const;
    /// Moves `music`, which must be playing, to `seconds` from its start. False with the reason
    /// when it is not playing or its format cannot seek.
    bool seekMusic(const SoundMusic& music, double seconds, std::string& reason);
    /// Seconds from the start of `music` while it plays, 0 when it does not, -1 when its format
    /// cannot tell.
    double musicPosition(const SoundMusic& music) const;
    /// The length of `music` in seconds, -1 when its format cannot tell (or without a device).
    double musicLength(const SoundMusic& music) const;

private:
    Voice* voice(const SoundEffect& effect, PlayingSound sound);
    const Voice* voice(const SoundEffect& effect, PlayingSound sound) const;

    bool tried_ = false;
    bool open_ = false;
    bool subsystem_ = false;
    bool resampling_ = false;  // the device takes 16-bit samples, the only kind the voices write
    int deviceChannels_ = 2;
    std::array<Voice, kChannels> voices_;
};

}  // namespace kel
