// An engine state for the 2D runtime's tests: runs scripts, reads the frame's pixels back.
#pragma once

#include "kel.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/TempProgramFolder.h"

namespace qmr::test {

/// A fresh engine state working in its own temporary folder; closed (with its window) at
/// the end of the scope. The runtime draws offscreen and plays on the dummy audio device.
class GameState {
public:
    GameState() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Kel_openlibs(L);
        // The runtime's tests call the engine's table by its short name, as the standard library does.
        EXPECT_EQ(run("kel = require('kel')"), "");
    }
    ~GameState() { Kel_close(L); }
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    /// Runs `source`; its results joined by " ", or "error: " + message.
    std::string run(std::string_view source, const char* chunkname = "=test") {
        const int top = lua_gettop(L);
        std::string result;
        if (Kel_loadbuffer(L, source.data(), source.size(), chunkname) != 0 || Kel_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            const char* message = lua_tostring(L, -1);
            result = std::string("error: ") + (message ? message : "?");
        } else {
            for (int i = top + 1; i <= lua_gettop(L); ++i) {
                if (i > top + 1) result += ' ';
                lua_getglobal(L, "tostring");
                lua_pushvalue(L, i);
                lua_call(L, 1, 1);
                result += lua_tostring(L, -1);
                lua_pop(L, 1);
            }
        }
        lua_settop(L, top);
        return result;
    }

    /// The frame's colour at (x, y) as kel.graphics.pixel gives it.
    std::uint32_t pixel(int x, int y) {
        const std::string value = run("return kel.graphics.pixel(" + std::to_string(x) + ", " + std::to_string(y) + ")");
        return static_cast<std::uint32_t>(std::strtoll(value.c_str(), nullptr, 10));
    }

    /// The path of `relative` in the test's folder.
    std::string file(std::string_view relative) const { return folder.file(relative); }

    TempProgramFolder folder;
    lua_State* L = Kel_newstate();
};

/// Writes mono PCM samples (`bits` 8, unsigned, or 16, little-endian) at `rate` as a WAV file.
inline void writePcmWav(const std::string& path, std::uint32_t rate, std::uint16_t bits, const std::string& samples) {
    const std::uint32_t size = static_cast<std::uint32_t>(samples.size());
    std::string bytes = "RIFF";
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto put16 = [&](std::uint16_t v) { bytes += static_cast<char>(v & 0xFF); bytes += static_cast<char>(v >> 8); };
    put32(36 + size);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    put32(rate * (bits / 8));  // bytes per second
    put16(bits / 8);           // block
    put16(bits);
    bytes += "data";
    put32(size);
    bytes += samples;
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Writes a tenth of a second of 8-bit mono silence as a WAV file.
inline void writeWav(const std::string& path) { writePcmWav(path, 8000, 8, std::string(800, static_cast<char>(128))); }

/// Makes `folder` the working folder for one scope, as the runner does for a game.
struct WorkingFolder {
    explicit WorkingFolder(const std::string& folder) : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous); }
    std::filesystem::path previous;
};

/// Whether two colours differ by at most `tolerance` in every part.
inline bool nearColour(std::uint32_t actual, std::uint32_t expected, int tolerance = 3) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance) return false;
    }
    return true;
}

/// A colour written as 0xAARRGGBB, for messages.
inline std::string hexColour(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", colour);
    return text;
}

}  // namespace qmr::test
