// kel.sound.
#include "runtime/Binding.h"

namespace kel {

namespace {

const int kEffectMeta = lua_upvalueindex(2);
const int kMusicMeta = lua_upvalueindex(3);

/// Opens the device on first use; the first failure is one output line through `print`.
void openDevice(lua_State* L, Sound& sound) {
    std::string reason;
    if (sound.ensureDevice(reason) || reason.empty()) return;
    lua_getglobal(L, "print");
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return;
    }
    const std::string line = "声音设备不可用：" + reason;
    lua_pushlstring(L, line.data(), line.size());
    lua_call(L, 1, 0);
}

double volume(const Args& args, int index) { return args.finite(index, "音量", 100); }

int w_load(lua_State* L) {
    Sound& sound = runtimeOf(L).sound;
    const char* path = Args(L, "载入声音").text(1, "文件名");
    openDevice(L, sound);
    return catchErrors(L, [&] {
        SoundEffect* effect = newObject<SoundEffect>(L, kEffectMeta);
        sound.load(path, *effect);
        return 1;
    });
}

int w_play(lua_State* L) {
    Sound& sound = runtimeOf(L).sound;
    const Args args(L, "播放声音");
    const auto& effect = *static_cast<SoundEffect*>(args.object(1, "声音", kEffectMeta, "声音"));
    sound.play(effect, volume(args, 2), args.flag(3, false));
    return 0;
}

int w_stop(lua_State* L) {
    Sound& sound = runtimeOf(L).sound;
    const Args args(L, "停止声音");
    if (lua_isnoneornil(L, 1))
        sound.stop(nullptr);
    else
        sound.stop(static_cast<SoundEffect*>(args.object(1, "声音", kEffectMeta, "声音")));
    return 0;
}

int w_music(lua_State* L) {
    Sound& sound = runtimeOf(L).sound;
    const char* path = Args(L, "载入音乐").text(1, "文件名");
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
    const auto& music = *static_cast<SoundMusic*>(args.object(1, "音乐", kMusicMeta, "音乐"));
    sound.playMusic(music, volume(args, 2), args.flag(3, true));
    return 0;
}

int w_stopMusic(lua_State* L) {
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
    runtimeOf(L).sound.musicVolume(volume(Args(L, "置音乐音量"), 1));
    return 0;
}

}  // namespace

void openSound(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"load", w_load},
        {"play", w_play},
        {"stop", w_stop},
        {"music", w_music},
        {"playMusic", w_playMusic},
        {"stopMusic", w_stopMusic},
        {"pauseMusic", w_pauseMusic},
        {"resumeMusic", w_resumeMusic},
        {"musicVolume", w_musicVolume},
        {nullptr, nullptr},
    };
    pushMetatable<SoundEffect>(L, "声音");
    pushMetatable<SoundMusic>(L, "音乐");
    registerFunctions(L, runtime, functions, 2);
    lua_setfield(L, -2, "sound");
}

}  // namespace kel
