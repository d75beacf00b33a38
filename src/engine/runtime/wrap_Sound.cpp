// kel.sound.
#include "runtime/Binding.h"

namespace kel {

namespace {

// Upvalue 2 holds the effect metatable and upvalue 3 the music metatable, matching the order in
// which openSound pushes them before registerFunctions.
const int kEffectMeta = lua_upvalueindex(2);
const int kMusicMeta = lua_upvalueindex(3);

/// Opens the device on first use; the first failure is one output line through `print`.
void openDevice(lua_State* L, Sound& sound) {
    // ensureDevice reports its failure through this string, which stays empty when there is
    // nothing to report.
    std::string reason;
    // An empty reason counts as nothing to say, even when the device failed, so load carries on
    // quietly.
    if (sound.ensureDevice(reason) || reason.empty()) return;
    lua_getglobal(L, "print");
    // When a game has replaced print with something that is not a function, the message is dropped
    // rather than raising.
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return;
    }
    const std::string line = "声音设备不可用：" + reason;
    lua_pushlstring(L, line.data(), line.size());
    // This is an unprotected call, so an error raised inside print propagates to whoever called
    // load or music.
    lua_call(L, 1, 0);
}

// Any finite volume is accepted here, with no upper bound, and 100 is used when the argument is
// missing.
double volume(const Args& args, int index) { return args.finite(index, "音量", 100); }
/// A rate factor: a tenth of the speed to ten times it is already past what still sounds like the effect.
double pitch(const Args& args, int index) { return args.within(index, "音调", 0.1, 10, 1); }
// -1 is fully one side, 1 the other, and 0 (the default) the centre.
double pan(const Args& args, int index) { return args.within(index, "声道平衡", -1, 1, 0); }

// The object must carry the effect metatable at argument 1, and the reference is taken from the
// pointer args.object hands back.
const SoundEffect& effectAt(const Args& args) {
    return *static_cast<SoundEffect*>(args.object(1, "声音", kEffectMeta, "声音"));
}

const SoundMusic& musicAt(const Args& args) {
    return *static_cast<SoundMusic*>(args.object(1, "音乐", kMusicMeta, "音乐"));
}

/// The started sound given after the effect as its channel and serial; anything else is one
/// that controls nothing.
PlayingSound playingAt(lua_State* L) {
    // lua_tonumber gives 0 for arguments that are not numbers, so a missing channel reads as
    // channel 0.
    const lua_Number channel = lua_tonumber(L, 2), serial = lua_tonumber(L, 3);
    // The negated test also turns away NaN, since every comparison with NaN is false, and
    // 4294967296 is 2^32, so any accepted serial fits a uint32. For example, channel -0.5 fails
    // and gives an empty PlayingSound.
    if (!(channel >= 0 && channel < Sound::kChannels && serial >= 0 && serial < 4294967296.0)) return {};
    // Fractions truncate: channel 3.7 with serial 12.9 becomes channel 3, serial 12.
    return {static_cast<int>(channel), static_cast<std::uint32_t>(serial)};
}

int w_load(lua_State* L) {
    Sound& sound = runtimeOf(L).sound;
    // The file name is checked before the device is touched, so a wrong argument raises without
    // any attempt to open it.
    const char* path = Args(L, "载入声音").text(1, "文件名");
    openDevice(L, sound);
    return catchErrors(L, [&] {
        // The userdata is pushed before loading, so returning 1 hands it to the game, and load
        // fills it in place; any failure inside load is left to catchErrors.
        SoundEffect* effect = newObject<SoundEffect>(L, kEffectMeta);
        sound.load(path, *effect);
        return 1;
    });
}

int w_play(lua_State* L) {
    Sound& sound = runtimeOf(L).sound;
    const Args args(L, "播放声音");
    const SoundEffect& effect = effectAt(args);
    // Argument 2 is the volume (default 100), 3 a flag (default false), 4 the pitch and 5 the pan.
    const PlayingSound playing = sound.play(effect, volume(args, 2), args.flag(3, false), pitch(args, 4), pan(args, 5));
    // The channel and serial pushed here are the pair that playingAt later reads back from
    // arguments 2 and 3.
    lua_pushnumber(L, playing.channel);
    lua_pushnumber(L, playing.serial);
    return 2;
}

int w_playing(lua_State* L) {
    const Args args(L, "声音实例");
    lua_pushboolean(L, runtimeOf(L).sound.isPlaying(effectAt(args), playingAt(L)));
    return 1;
}

int w_stopOne(lua_State* L) {
    const Args args(L, "声音实例");
    runtimeOf(L).sound.stop(effectAt(args), playingAt(L));
    return 0;
}

int w_pause(lua_State* L) {
    const Args args(L, "声音实例");
    runtimeOf(L).sound.pause(effectAt(args), playingAt(L));
    return 0;
}

int w_resume(lua_State* L) {
    const Args args(L, "声音实例");
    runtimeOf(L).sound.resume(effectAt(args), playingAt(L));
    return 0;
}

int w_volume(lua_State* L) {
    const Args args(L, "声音实例");
    const SoundEffect& effect = effectAt(args);
    // Argument 4 holds the value because 2 and 3 hold the channel and serial; unlike play's
    // volume, this one has no default.
    runtimeOf(L).sound.volume(effect, playingAt(L), args.finite(4, "音量"));
    return 0;
}

int w_pitch(lua_State* L) {
    const Args args(L, "声音实例");
    const SoundEffect& effect = effectAt(args);
    // This uses the same range and default as pitch(), but reads argument 4.
    runtimeOf(L).sound.pitch(effect, playingAt(L), args.within(4, "音调", 0.1, 10, 1));
    return 0;
}

int w_pan(lua_State* L) {
    const Args args(L, "声音实例");
    const SoundEffect& effect = effectAt(args);
    runtimeOf(L).sound.pan(effect, playingAt(L), args.within(4, "声道平衡", -1, 1, 0));
    return 0;
}

int w_stop(lua_State* L) {
    Sound& sound = runtimeOf(L).sound;
    const Args args(L, "停止声音");
    // A missing or nil first argument passes null instead of reading an effect.
    if (lua_isnoneornil(L, 1))
        sound.stop(nullptr);
    else
        sound.stop(static_cast<SoundEffect*>(args.object(1, "声音", kEffectMeta, "声音")));
    return 0;
}

int w_music(lua_State* L) {
    Sound& sound = runtimeOf(L).sound;
    const char* path = Args(L, "载入音乐").text(1, "文件名");
    // Music follows the same sequence as load: check the name, open the device, push the object,
    // then fill it.
    openDevice(L, sound);
    return catchErrors(L, [&] {
        SoundMusic* music = newObject<SoundMusic>(L, kMusicMeta);
        sound.openMusic(path, *music);
        return 1;
    });
}

int w_playMusic(lua_State* L) {
    Sound& sound = runtimeOf(L).sound;
    const Args args(L, "播放音乐");
    const SoundMusic& music = musicAt(args);
    // The flag here defaults to true, unlike play's; the fade-in is in milliseconds and defaults
    // to 0.
    sound.playMusic(music, volume(args, 2), args.flag(3, true), args.finite(4, "渐入毫秒", 0));
    return 0;
}

int w_fadeOutMusic(lua_State* L) {
    // The fade-out length is required, with no default, and only its finiteness is checked.
    runtimeOf(L).sound.fadeOutMusic(Args(L, "渐出音乐").finite(1, "毫秒"));
    return 0;
}

int w_seekMusic(lua_State* L) {
    const Args args(L, "音乐跳转");
    const SoundMusic& music = musicAt(args);
    std::string reason;
    // seekMusic reports through reason why the position did not change.
    const bool moved = runtimeOf(L).sound.seekMusic(music, args.finite(2, "秒"), reason);
    // pushOutcome turns the result and reason into the function's results.
    return pushOutcome(L, moved, reason);
}

int w_musicPosition(lua_State* L) {
    lua_pushnumber(L, runtimeOf(L).sound.musicPosition(musicAt(Args(L, "音乐位置"))));
    return 1;
}

int w_musicLength(lua_State* L) {
    lua_pushnumber(L, runtimeOf(L).sound.musicLength(musicAt(Args(L, "音乐长度"))));
    return 1;
}

int w_musicPlaying(lua_State* L) {
    // This uses the music overload of isPlaying, taking no channel or serial.
    lua_pushboolean(L, runtimeOf(L).sound.isPlaying(musicAt(Args(L, "音乐是否播放中"))));
    return 1;
}

int w_stopMusic(lua_State* L) {
    // Stop, pause and resume take no arguments and act on the sound object's music, whichever
    // piece it is.
    runtimeOf(L).sound.stopMusic();
    return 0;
}

int w_pauseMusic(lua_State* L) {
    runtimeOf(L).sound.pauseMusic();
    return 0;
}

int w_resumeMusic(lua_State* L) {
    runtimeOf(L).sound.resumeMusic();
    return 0;
}

int w_musicVolume(lua_State* L) {
    // Only the volume at argument 1 is read, with volume()'s default of 100.
    runtimeOf(L).sound.musicVolume(volume(Args(L, "置音乐音量"), 1));
    return 0;
}

}  // namespace

// The table of functions is static, so every opening of the module shares the same array.
void openSound(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"load", w_load},
        {"play", w_play},
        {"stop", w_stop},
        {"playing", w_playing},
        {"stopOne", w_stopOne},
        {"pause", w_pause},
        {"resume", w_resume},
        {"volume", w_volume},
        {"pitch", w_pitch},
        {"pan", w_pan},
        {"music", w_music},
        {"playMusic", w_playMusic},
        {"stopMusic", w_stopMusic},
        {"pauseMusic", w_pauseMusic},
        {"resumeMusic", w_resumeMusic},
        {"musicVolume", w_musicVolume},
        {"fadeOutMusic", w_fadeOutMusic},
        {"seekMusic", w_seekMusic},
        {"musicPosition", w_musicPosition},
        {"musicLength", w_musicLength},
        {"musicPlaying", w_musicPlaying},
        {nullptr, nullptr},
    };
    // Both metatables are pushed before registration so they become the extra upvalues that
    // kEffectMeta and kMusicMeta index.
    pushMetatable<SoundEffect>(L, "声音");
    pushMetatable<SoundMusic>(L, "音乐");
    // The trailing 2 is the count of metatables just pushed.
    registerFunctions(L, runtime, functions, 2);
    // The table registerFunctions left on top is stored under "sound" in the table beneath it.
    lua_setfield(L, -2, "sound");
}

}  // namespace kel
