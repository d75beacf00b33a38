// A Lua state of the engine whose output lines the test keeps instead of printing them.
#pragma once

#include <string>
#include <vector>

#include "kel.h"

namespace qmr::test {

/// A state whose output lines are kept as "kind|text"; `run` runs a source under `chunkName`.
struct CapturedState {
    lua_State* L = Kel_newstate();
    std::vector<std::string> lines;
    std::string chunkName;

    explicit CapturedState(std::string name = "=test") : chunkName(std::move(name)) {
        Kel_openlibs(L);
        Kel_setoutput(L, &CapturedState::keep, this);
    }
    ~CapturedState() { Kel_close(L); }
    CapturedState(const CapturedState&) = delete;
    CapturedState& operator=(const CapturedState&) = delete;

    static void keep(void* self, const char* text, size_t length, int kind) {
        static_cast<CapturedState*>(self)->lines.push_back(std::to_string(kind) + "|" + std::string(text, length));
    }
    int run(const std::string& source) {
        return Kel_runbuffer(L, source.data(), source.size(), chunkName.c_str());
    }
    /// Every kept line, each ended by a line feed.
    std::string all() const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
};

}  // namespace qmr::test
