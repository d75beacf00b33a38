// Sound effects and background music.
#include "runtime/Sound.h"

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <stdexcept>

#include "runtime/FileStream.h"

namespace kel {

namespace {

constexpr int kChannels = 32;

int mixerVolume(double volume) {
    return static_cast<int>(std::clamp(volume, 0.0, 100.0) * MIX_MAX_VOLUME / 100.0 + 0.5);
}

std::runtime_error loadError(const char* path, const std::string& reason) {
    return std::runtime_error(loadFailureText("声音无法加载", path, reason));
}

void ignoreAlsaReport(const char*, int, const char*, int, const char*, ...) {}

/// alsa-lib writes its own reports to standard error while SDL looks for a device;
/// in a game's output they would only bury our one line saying the sound is off.
void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;  // no ALSA here: nothing to quiet; the library stays loaded for SDL otherwise
    if (auto setHandler = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(ignoreAlsaReport);
}

}  // namespace

SoundEffect::~SoundEffect() {
    // The mixer halts any channel still playing it before freeing.
    if (chunk) Mix_FreeChunk(chunk);
}

SoundMusic::~SoundMusic() {
    if (music) Mix_FreeMusic(music);
}

Sound::~Sound() {
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_CloseAudio();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Sound::ensureDevice(std::string& reason) {
    if (tried_) return open_;
    tried_ = true;
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    subsystem_ = true;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        reason = Mix_GetError();
        return false;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
    return true;
}

void Sound::load(const char* path, SoundEffect& effect) {
    if (!open_) return;
    std::string reason;
    SDL_RWops* source = openFileStream(path, reason);
    if (!source) throw loadError(path, reason);
    effect.chunk = Mix_LoadWAV_RW(source, 1);
    if (!effect.chunk) throw loadError(path, Mix_GetError());
}

void Sound::openMusic(const char* path, SoundMusic& music) {
    if (!open_) return;
    std::string reason;
    SDL_RWops* source = openFileStream(path, reason);
    if (!source) throw loadError(path, reason);
    // The music streams from its file: the stream closes with it.
    music.music = Mix_LoadMUS_RW(source, 1);
    if (!music.music) throw loadError(path, Mix_GetError());
}

void Sound::play(const SoundEffect& effect, double volume, bool loop) {
    if (!open_ || !effect.chunk) return;
    const int channel = Mix_PlayChannel(-1, effect.chunk, loop ? -1 : 0);
    if (channel >= 0) Mix_Volume(channel, mixerVolume(volume));
}

void Sound::stop(const SoundEffect* effect) {
    if (!open_) return;
    if (!effect) {
        Mix_HaltChannel(-1);
        return;
    }
    if (!effect->chunk) return;
    for (int channel = 0; channel < kChannels; ++channel)
        if (Mix_Playing(channel) && Mix_GetChunk(channel) == effect->chunk) Mix_HaltChannel(channel);
}

void Sound::playMusic(const SoundMusic& music, double volume, bool loop) {
    if (!open_ || !music.music) return;
    Mix_VolumeMusic(mixerVolume(volume));
    Mix_PlayMusic(music.music, loop ? -1 : 1);
}

void Sound::stopMusic() {
    if (open_) Mix_HaltMusic();
}

void Sound::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void Sound::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

void Sound::musicVolume(double volume) {
    if (open_) Mix_VolumeMusic(mixerVolume(volume));
}

}  // namespace kel
