// The 2D runtime library loads when a script first uses the module `kel`, from beside the engine.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "GameState.h"

namespace qmr::test {
namespace {

/// Runs the debug runner of the program folder on `script`; its output lines.
std::string runRunner(const TempProgramFolder& folder, const std::string& script) {
    folder.write("game/main.lua", script);
    const std::string command = std::string("'") + QMR_PROGRAM_DIR + "/qmr-runner' '" + folder.file("game/main.lua") +
                                "' stdout '' '" + folder.file("game") + "' '' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

TEST(RuntimeLoader, SdlLoadsOnlyWhenAScriptUsesKel) {
    TempProgramFolder folder;
    const std::string output = runRunner(folder,
        "local function loaded() local f = io.open('/proc/self/maps') local maps = f:read('*a') f:close()\n"
        "  return tostring(maps:find('libkel2d', 1, true) ~= nil) .. ' ' .. tostring(maps:find('libSDL2', 1, true) ~= nil) end\n"
        "print('before ' .. loaded())\n"
        "local kel = require('kel') print('kel ' .. type(kel) .. ' ' .. loaded())\n"
        "print('window ' .. type(kel.window.open) .. ' ' .. loaded())\n");
    EXPECT_NE(output.find("before false false\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kel table false false\n"), std::string::npos) << output;
    EXPECT_NE(output.find("window function true true\n"), std::string::npos) << output;
}

/// The sorted names of the table `expression` evaluates to in `L`, joined by ":".
std::string namesOf(lua_State* L, const std::string& expression) {
    const std::string script = "local t = {} for k in pairs(" + expression + ") do t[#t + 1] = tostring(k) end "
                               "table.sort(t) return table.concat(t, ':')";
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) return lua_tostring(L, -1);
    std::string names = lua_tostring(L, -1);
    lua_pop(L, 1);
    return names;
}

TEST(RuntimeLoader, TheEnginesTableIsAModuleNotAGlobal) {
    // A game's globals and loaded modules are exactly those of LuaJIT's own libraries, as
    // LuaJIT's own test suite (lib/contents.lua) checks.
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    lua_State* L = Kel_newstate();
    Kel_openlibs(L);
    EXPECT_EQ(namesOf(L, "_G"), namesOf(plain, "_G"));
    EXPECT_EQ(namesOf(L, "package.loaded"), namesOf(plain, "package.loaded"));
    EXPECT_EQ(namesOf(L, "package"), namesOf(plain, "package"));
    lua_close(plain);
    // require gives one table, and only then is it a loaded module; SDL stays unloaded till it is read.
    const std::string script =
        "local kel = require('kel') "
        "return table.concat({ type(kel), tostring(kel == require('kel')), tostring(package.loaded.kel == kel), "
        "  tostring(rawget(kel, 'window') == nil), type(kel.window.open), tostring(rawget(_G, 'kel') == nil) }, ' ')";
    ASSERT_EQ(Kel_loadbuffer(L, script.data(), script.size(), "=test"), 0) << lua_tostring(L, -1);
    ASSERT_EQ(Kel_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "table true true true function true");
    Kel_close(L);
}

TEST(RuntimeLoader, MissingRuntimeLibraryIsAClearError) {
    // An engine copied alone into a folder finds no runtime beside it.
    TempProgramFolder folder;
    std::filesystem::copy_file(std::string(QMR_PROGRAM_DIR) + "/libkel.so", folder.file("libkel.so"));
    void* engine = ::dlopen(folder.file("libkel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine, nullptr) << ::dlerror();
    auto newState = reinterpret_cast<decltype(&Kel_newstate)>(::dlsym(engine, "Kel_newstate"));
    auto openLibs = reinterpret_cast<decltype(&Kel_openlibs)>(::dlsym(engine, "Kel_openlibs"));
    auto loadBuffer = reinterpret_cast<decltype(&Kel_loadbuffer)>(::dlsym(engine, "Kel_loadbuffer"));
    auto pcall = reinterpret_cast<decltype(&Kel_pcall)>(::dlsym(engine, "Kel_pcall"));
    auto close = reinterpret_cast<decltype(&Kel_close)>(::dlsym(engine, "Kel_close"));
    ASSERT_TRUE(newState && openLibs && loadBuffer && pcall && close);
    lua_State* L = newState();
    openLibs(L);
    const std::string script = "local ok, message = pcall(function() return require('kel').window end) return message";
    ASSERT_EQ(loadBuffer(L, script.data(), script.size(), "=test"), 0);
    ASSERT_EQ(pcall(L, 0, 1, 0), 0);
    const std::string message = lua_tostring(L, -1);
    EXPECT_EQ(message.rfind("test:1: 游戏运行库无法加载: ", 0), 0u) << message;
    EXPECT_NE(message.find("libkel2d.so"), std::string::npos) << message;
    close(L);
    ::dlclose(engine);
}

}  // namespace
}  // namespace qmr::test
