// The game's own line behind a support library's call: where its errors are reported.
#pragma once

#include <lua.hpp>

#include <cstring>
#include <string>

namespace kel {

/// The registry field holding the chunk names of the support libraries' code (names as keys).
inline constexpr const char* kLibraryChunks = "kel.libraryChunks";

/// Marks the chunk named `chunkname` (as given to a load, "@" or "=" included) as a support
/// library's code: a frame running it is never the game's own place.
inline void markLibraryChunk(lua_State* L, const char* chunkname) {
    if (!L || !chunkname) return;
    lua_getfield(L, LUA_REGISTRYINDEX, kLibraryChunks);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kLibraryChunks);
    }
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, chunkname);
    lua_pop(L, 1);
}

/// True when `frame` (read with "S") runs a support library's code.
inline bool isLibraryFrame(lua_State* L, const lua_Debug& frame) {
    if (std::strcmp(frame.what, "C") == 0 || !frame.source) return false;
    lua_getfield(L, LUA_REGISTRYINDEX, kLibraryChunks);
    bool library = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, frame.source);
        library = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return library;
}

/// The level of the first frame from `level` on that runs the game's own code: a Lua
/// function outside the support libraries. Frames of C functions (the library's engine
/// calls, pcall) and of the libraries' functions before it are passed over. -1 when none.
inline int gameLevel(lua_State* L, int level) {
    lua_Debug frame{};
    for (; lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "S", &frame)) return -1;
        if (std::strcmp(frame.what, "C") != 0 && !isLibraryFrame(L, frame)) return level;
    }
    return -1;
}

/// Pushes "chunk:line: " of the game's frame from `level` on (see gameLevel), as luaL_where
/// does; luaL_where(L, level) itself when there is none.
inline void pushGameWhere(lua_State* L, int level) {
    const int game = gameLevel(L, level);
    luaL_where(L, game < 0 ? level : game);
}

/// The string key of the entry on top of `L` (key below value) is usable as a name part.
inline bool hasNameKey(lua_State* L) { return lua_type(L, -2) == LUA_TSTRING; }

/// The name of the function on top of `L`'s stack as a global, or as a field of a global
/// table ("表.字段"); empty when it is neither. Reads the globals raw (safe from a hook);
/// the stack is left as it was.
inline std::string globalName(lua_State* L) {
    const int function = lua_gettop(L);
    if (!lua_checkstack(L, 8)) return {};
    std::string found;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int globals = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, globals)) {
        if (hasNameKey(L) && lua_rawequal(L, -1, function)) {
            found = lua_tostring(L, -2);
            break;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, globals);
    if (found.empty()) {
        lua_pushnil(L);
        while (found.empty() && lua_next(L, globals)) {
            if (hasNameKey(L) && lua_istable(L, -1) && !lua_rawequal(L, -1, globals)) {
                const int table = lua_gettop(L);
                lua_pushnil(L);
                while (lua_next(L, table)) {
                    if (hasNameKey(L) && lua_rawequal(L, -1, function)) {
                        found = std::string(lua_tostring(L, table - 1)) + "." + lua_tostring(L, -2);
                        break;
                    }
                    lua_pop(L, 1);
                }
                lua_settop(L, table);
            }
            if (found.empty()) lua_pop(L, 1);
        }
    }
    lua_settop(L, function);
    return found;
}

/// The name a user knows the Lua function on top of `L`'s stack by, as the library's reference
/// writes it: "类:方法" for a method of a global class (its first parameter is self),
/// "类.命令" or "命令" otherwise; `calledAs` (the name at the call, may be null) when no
/// global holds it. The stack is left as it was.
inline std::string commandName(lua_State* L, const char* calledAs) {
    std::string name = globalName(L);
    if (name.empty()) return calledAs ? calledAs : "";
    const char* first = lua_getlocal(L, nullptr, 1);
    const std::size_t dot = name.rfind('.');
    if (first && std::strcmp(first, "self") == 0 && dot != std::string::npos) name[dot] = ':';
    return name;
}

/// The error `message` raised by the running code as the game reads it: a message that
/// starts with the place of a support library's code that raised it (LuaJIT's own errors
/// in it, error() with level 1) starts with the game's place instead; every other message
/// is returned as it is. To be called at the error, before the stack unwinds (a message handler).
inline std::string gameMessage(lua_State* L, const std::string& message) {
    lua_Debug frame{};
    int level = 1;
    // The first Lua frame raised it; C frames above it are error() and the like.
    for (; lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "Sl", &frame)) return message;
        if (std::strcmp(frame.what, "C") != 0) break;
    }
    if (!lua_getstack(L, level, &frame) || !lua_getinfo(L, "Sl", &frame) || !isLibraryFrame(L, frame))
        return message;
    const std::string place = std::string(frame.short_src) + ":" + std::to_string(frame.currentline) + ": ";
    if (!message.starts_with(place)) return message;
    const int game = gameLevel(L, level + 1);
    if (game < 0) return message;
    luaL_where(L, game);
    std::string rewritten = lua_tostring(L, -1);
    lua_pop(L, 1);
    return rewritten + message.substr(place.size());
}

}  // namespace kel
