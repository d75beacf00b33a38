// Sound effects and background music.
#include "runtime/Sound.h"

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "runtime/FileStream.h"

namespace kel {

namespace {

constexpr int kChannels = Sound::kChannels;

// SDL_mixer plays one piece of music for the whole process: the one last started, null once
// it is freed (its address may then be reused by another).
Mix_Music* playingMusic = nullptr;

int mixerVolume(double volume) {
    return static_cast<int>(std::clamp(volume, 0.0, 100.0) * MIX_MAX_VOLUME / 100.0 + 0.5);
}

std::runtime_error loadError(const char* path, const std::string& reason) {
    return std::runtime_error(loadFailureText("声音无法加载", path, reason));
}

/// The mixer's effect on a channel that plays a Voice: the channel loops its chunk only to
/// stay alive; what is heard is the voice's samples read at its rate, each output frame
/// between the two nearest input frames. When a one-shot voice runs out the rest is silence
/// and the channel is told to stop at the next mixing pass (halting it here would free this
/// effect while the mixer walks its list).
void fillVoice(int channel, void* stream, int length, void* data) {
    auto& voice = *static_cast<Voice*>(data);
    auto* out = static_cast<std::int16_t*>(stream);
    const int channels = voice.channels;
    const std::size_t frames = static_cast<std::size_t>(length) / (sizeof(std::int16_t) * channels);
    const double rate = voice.rate.load(std::memory_order_relaxed);
    const double end = static_cast<double>(voice.frames);
    double position = voice.position;
    std::size_t frame = 0;
    for (; frame < frames; ++frame) {
        if (position >= end) {
            if (!voice.loop || voice.frames == 0) break;
            position = std::fmod(position, end);
        }
        const auto first = static_cast<std::size_t>(position);
        const double share = position - static_cast<double>(first);
        std::size_t next = first + 1;
        if (next >= voice.frames) next = voice.loop ? 0 : first;
        const std::int16_t* a = voice.samples + first * channels;
        const std::int16_t* b = voice.samples + next * channels;
        for (int c = 0; c < channels; ++c)
            out[frame * channels + c] = static_cast<std::int16_t>(std::lround(a[c] + (b[c] - a[c]) * share));
        position += rate;
    }
    voice.position = position;
    if (frame < frames) {
        std::memset(out + frame * channels, 0, (frames - frame) * channels * sizeof(std::int16_t));
        if (!voice.ended.exchange(true)) Mix_ExpireChannel(channel, 1);
    }
}

/// Mixer gains for a balance from -1 (left only) to 1 (right only); the centre keeps both whole.
std::pair<Uint8, Uint8> panGains(double pan) {
    pan = std::clamp(pan, -1.0, 1.0);
    const auto gain = [](double share) { return static_cast<Uint8>(std::lround(255 * share)); };
    return {gain(pan > 0 ? 1 - pan : 1), gain(pan < 0 ? 1 + pan : 1)};
}

int milliseconds(double ms) { return static_cast<int>(std::clamp(ms, 0.0, static_cast<double>(INT_MAX))); }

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
    if (!music) return;
    if (music == playingMusic) {
        // The mixer would wait for a fade-out to end before freeing the music that fades.
        if (Mix_FadingMusic() == MIX_FADING_OUT) Mix_HaltMusic();
        playingMusic = nullptr;
    }
    Mix_FreeMusic(music);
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
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    deviceChannels_ = std::max(channels, 1);
    resampling_ = format == AUDIO_S16SYS;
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

PlayingSound Sound::play(const SoundEffect& effect, double volume, bool loop, double pitch, double pan) {
    if (!open_ || !effect.chunk) return {};
    // The channel is chosen here, not by the mixer, so that its voice is in place before it starts.
    int channel = 0;
    while (channel < kChannels && Mix_Playing(channel)) ++channel;
    if (channel == kChannels) return {};
    Voice& voice = voices_[channel];
    voice.samples = reinterpret_cast<const std::int16_t*>(effect.chunk->abuf);
    voice.channels = deviceChannels_;
    voice.frames = effect.chunk->alen / (sizeof(std::int16_t) * deviceChannels_);
    voice.loop = loop;
    voice.position = 0;
    voice.rate.store(pitch);
    voice.ended.store(false);
    ++voice.serial;
    if (resampling_ && !Mix_RegisterEffect(channel, fillVoice, nullptr, &voice)) return {};
    const auto [left, right] = panGains(pan);
    Mix_SetPanning(channel, left, right);
    Mix_Volume(channel, mixerVolume(volume));
    if (Mix_PlayChannel(channel, effect.chunk, resampling_ || loop ? -1 : 0) < 0) {
        Mix_UnregisterAllEffects(channel);
        return {};
    }
    return {channel, voice.serial};
}

Voice* Sound::voice(const SoundEffect& effect, PlayingSound sound) {
    return const_cast<Voice*>(static_cast<const Sound*>(this)->voice(effect, sound));
}

const Voice* Sound::voice(const SoundEffect& effect, PlayingSound sound) const {
    if (!open_ || !effect.chunk || sound.channel < 0 || sound.channel >= kChannels) return nullptr;
    const Voice& voice = voices_[sound.channel];
    if (voice.serial != sound.serial || voice.ended.load() || !Mix_Playing(sound.channel) ||
        Mix_GetChunk(sound.channel) != effect.chunk)
        return nullptr;
    return &voice;
}

bool Sound::isPlaying(const SoundEffect& effect, PlayingSound sound) const {
    return voice(effect, sound) && !Mix_Paused(sound.channel);
}

void Sound::stop(const SoundEffect& effect, PlayingSound sound) {
    if (voice(effect, sound)) Mix_HaltChannel(sound.channel);
}

void Sound::pause(const SoundEffect& effect, PlayingSound sound) {
    const Voice* playing = voice(effect, sound);
    if (!playing) return;
    Mix_Pause(sound.channel);
    // The sound may have ended on the audio thread just before the pause: a paused channel
    // never expires, so it would stay taken. The mixer runs no effect on a paused channel, so
    // what `ended` says now is final.
    if (playing->ended.load()) Mix_Resume(sound.channel);
}

void Sound::resume(const SoundEffect& effect, PlayingSound sound) {
    if (voice(effect, sound)) Mix_Resume(sound.channel);
}

void Sound::volume(const SoundEffect& effect, PlayingSound sound, double volume) {
    if (voice(effect, sound)) Mix_Volume(sound.channel, mixerVolume(volume));
}

void Sound::pitch(const SoundEffect& effect, PlayingSound sound, double pitch) {
    if (Voice* playing = voice(effect, sound)) playing->rate.store(pitch);
}

void Sound::pan(const SoundEffect& effect, PlayingSound sound, double pan) {
    if (!voice(effect, sound)) return;
    const auto [left, right] = panGains(pan);
    Mix_SetPanning(sound.channel, left, right);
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

void Sound::playMusic(const SoundMusic& music, double volume, bool loop, double fadeMs) {
    if (!open_ || !music.music) return;
    // The mixer would hold the game until a fade-out ends before starting the new music.
    if (Mix_FadingMusic() == MIX_FADING_OUT) Mix_HaltMusic();
    Mix_VolumeMusic(mixerVolume(volume));
    const int fade = milliseconds(fadeMs);
    if (fade > 0)
        Mix_FadeInMusic(music.music, loop ? -1 : 1, fade);
    else
        Mix_PlayMusic(music.music, loop ? -1 : 1);
    playingMusic = music.music;
}

void Sound::fadeOutMusic(double ms) {
    if (!open_) return;
    const int fade = milliseconds(ms);
    if (fade > 0 && Mix_PlayingMusic())
        Mix_FadeOutMusic(fade);
    else
        Mix_HaltMusic();
}

bool Sound::isPlaying(const SoundMusic& music) const {
    return open_ && music.music && music.music == playingMusic && Mix_PlayingMusic() && !Mix_PausedMusic();
}

bool Sound::seekMusic(const SoundMusic& music, double seconds, std::string& reason) {
    if (!open_ || !music.music || music.music != playingMusic || !Mix_PlayingMusic()) {
        reason = "这首音乐没有在播放";
        return false;
    }
    seconds = std::max(seconds, 0.0);
    const double length = Mix_MusicDuration(music.music);
    if (length >= 0 && seconds > length) seconds = length;
    if (Mix_SetMusicPosition(seconds) != 0) {
        reason = "这首音乐的格式不能跳到指定位置";
        return false;
    }
    return true;
}

double Sound::musicPosition(const SoundMusic& music) const {
    if (!open_ || !music.music || music.music != playingMusic || !Mix_PlayingMusic()) return 0;
    return Mix_GetMusicPosition(music.music);
}

double Sound::musicLength(const SoundMusic& music) const {
    if (!open_ || !music.music) return -1;
    return Mix_MusicDuration(music.music);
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
