// Output lines of a Lua state and their default sink.
#include "output/Output.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

#include "shared/OutputLine.h"

namespace kel::output {
namespace {

/// The registry key of the state's sink (the address is the key).
const char kSinkKey = 0;

// Stored by value in a full userdata under kSinkKey in the registry, so the sink and its userdata
// live as long as the state or until the next setSink replaces them.
struct SinkSlot {
    Sink sink;
    void* userdata;
};

void standardOutput(void*, const char* text, std::size_t length, int kind) {
    // One write a line, flushed, so that whoever reads the pipe sees each as it comes.
    std::string line = qmr::outputLine(std::string_view(text, length), kind);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Copies the slot out and pops what it pushed, leaving the stack as it was; a null state, or a
// registry entry that is nil (lua_touserdata then gives null), falls back to standardOutput.
SinkSlot sinkOf(lua_State* L) {
    if (!L) return {standardOutput, nullptr};
    lua_pushlightuserdata(L, const_cast<char*>(&kSinkKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    SinkSlot slot{standardOutput, nullptr};
    if (auto* stored = static_cast<SinkSlot*>(lua_touserdata(L, -1))) slot = *stored;
    lua_pop(L, 1);
    return slot;
}

}  // namespace

void setSink(lua_State* L, Sink sink, void* userdata) {
    if (!L) return;
    lua_pushlightuserdata(L, const_cast<char*>(&kSinkKey));
    if (sink) {
        auto* slot = static_cast<SinkSlot*>(lua_newuserdata(L, sizeof(SinkSlot)));
        *slot = {sink, userdata};
    } else {
        // A nil entry is what sinkOf reads as no sink, which restores the default.
        lua_pushnil(L);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Example: "a\r\nb" with firstKind 4 calls the sink with ("a", 4), then ("b", 0). An empty text
// still sends one empty line, and a text ending in "\n" sends an empty last line.
void write(lua_State* L, std::string_view text, int firstKind) {
    const SinkSlot slot = sinkOf(L);
    int kind = firstKind;
    for (;;) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        slot.sink(slot.userdata, line.data(), line.size(), kind);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
        kind = qmr::kOutputDebug;
    }
}

// The arguments are read by absolute index, so they must sit at stack slots 1..count. tostring
// stays below them and is copied for each call. An error raised by tostring propagates out of
// lua_call. The returned view points into `buffer` and is valid only while `buffer` is unchanged.
std::string_view printLine(lua_State* L, int count, std::string& buffer) {
    buffer.clear();
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        if (i > 1) buffer += '\t';
        if (s) buffer.append(s, length);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return buffer;
}

}  // namespace kel::output
