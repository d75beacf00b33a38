// Sound effects and background music through SDL_mixer. Without an audio device every call
// does nothing, and loading still gives a handle.
#pragma once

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

class Sound {
public:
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

    /// volume 0-100.
    void play(const SoundEffect& effect, double volume, bool loop);
    /// Stops every channel playing `effect`, or every channel when it is null.
    void stop(const SoundEffect* effect);
    void playMusic(const SoundMusic& music, double volume, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    void musicVolume(double volume);

private:
    bool tried_ = false;
    bool open_ = false;
    bool subsystem_ = false;
};

}  // namespace kel
