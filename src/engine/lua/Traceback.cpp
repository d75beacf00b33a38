// Call lists whose functions are named by the globals that hold them.
#include "lua/Traceback.h"

#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "lua/GamePlace.h"

namespace kel {

namespace {

/// Frames looked up by name: a deeper call list (a runaway recursion) keeps its places.
constexpr int kNamedLevels = 24;

/// A function's place as luaL_traceback shows it, and the name found for it.
struct NamedPlace {
    std::string place;
    std::string name;  ///< empty: some frame at the place has no single name
};

}  // namespace

void pushTraceback(lua_State* L, lua_State* L1, const char* message, int level) {
    std::vector<NamedPlace> places;
    lua_Debug frame{};
    for (int i = level; i < level + kNamedLevels && lua_getstack(L1, i, &frame); ++i) {
        if (!lua_getinfo(L1, "Snf", &frame)) continue;
        if (!*frame.namewhat && std::strcmp(frame.what, "Lua") == 0) {
            const std::string place =
                " in function <" + std::string(frame.short_src) + ":" + std::to_string(frame.linedefined) + ">";
            const std::string name = globalName(L1);
            NamedPlace* known = nullptr;
            for (NamedPlace& p : places)
                if (p.place == place) known = &p;
            if (!known) places.push_back({place, name});
            else if (known->name != name) known->name.clear();
        }
        lua_pop(L1, 1);
    }
    luaL_traceback(L, L1, message, level);
    if (places.empty()) return;
    std::size_t length = 0;
    const char* bytes = lua_tolstring(L, -1, &length);
    std::string text(bytes, length);
    // Only the call list is rewritten; the message before it is the script's own.
    const std::size_t from = message ? std::strlen(message) : 0;
    for (const NamedPlace& p : places) {
        if (p.name.empty()) continue;
        const std::string named = " in function '" + p.name + "'";
        for (std::size_t at = text.find(p.place, from); at != std::string::npos;
             at = text.find(p.place, at + named.size()))
            text.replace(at, p.place.size(), named);
    }
    lua_pop(L, 1);
    lua_pushlstring(L, text.data(), text.size());
}

}  // namespace kel
