// What every wrap_ file shares: the runtime behind a function, argument checks, exceptions as Lua errors.
#pragma once

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "lua/GamePlace.h"
#include "runtime/Runtime.h"

namespace kel {

/// The runtime a registered function works on: its first upvalue.
inline Runtime& runtimeOf(lua_State* L) {
    return *static_cast<Runtime*>(lua_touserdata(L, lua_upvalueindex(1)));
}

/// Raises `message` after the place of the game's call behind the running command (see
/// pushGameWhere): when a support library's function made the call, the game's line that
/// called that function, else the caller's, as luaL_error says it.
[[noreturn]] inline void raiseAtGame(lua_State* L, const std::string& message, int level = 1) {
    pushGameWhere(L, level);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    lua_error(L);
    std::terminate();  // lua_error does not return
}

/// A colour number taken modulo 2^32, as its unsigned bits.
inline std::uint32_t colourBits(lua_Number value) {
    if (value >= -2147483648.0 && value < 4294967296.0)
        return value < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(value))
                         : static_cast<std::uint32_t>(value);
    if (!std::isfinite(value)) return 0;
    double rest = std::fmod(std::trunc(value), 4294967296.0);
    if (rest < 0) rest += 4294967296.0;
    return static_cast<std::uint32_t>(rest);
}

/// The farthest from the origin, in pixels, that a command draws: a coordinate, size or
/// offset further out draws nothing. Within it a double keeps fractions of a pixel exact and
/// the clipping before SDL stays precise; far beyond it SDL's integer arithmetic overflows.
inline constexpr double kDrawingReach = 16777216.0;  // 2^24

/// True when every value is a finite number (no NaN, no infinity).
template <class... T>
bool allFinite(T... values) {
    return (std::isfinite(static_cast<double>(values)) && ...);
}

/// True when every value lies within `kDrawingReach` of 0 (so NaN never does).
template <class... T>
bool withinReach(T... values) {
    return ((std::fabs(static_cast<double>(values)) <= kDrawingReach) && ...);
}

/// A number as a message shows it: "nan", "inf", "-inf" or up to 14 significant digits.
inline std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", value);
    return text;
}

/// Reads the arguments of one command. Each failed check raises the Lua error
/// "<where>: <command>: 参数 <n>（<parameter>）应为<kind>，实际是 <what>", <where> being the
/// game's place (see raiseAtGame). A command of a support library hands its own arguments on
/// under the same parameter names: when the function that called this one is a library
/// function with a parameter of that name, the error is that function's: it names the
/// function as the library's reference does ("图片:显示"), and the parameter's place among
/// the arguments of its call (self not counted when it was called as a method).
class Args {
public:
    Args(lua_State* L, const char* command) : L_(L), command_(command) {}

    /// A number, or a string that reads as one (as luaL_checknumber takes it).
    lua_Number number(int index, const char* parameter) const {
        int isNumber = 0;
        const lua_Number value = lua_tonumberx(L_, index, &isNumber);
        if (!isNumber) wrongType(index, parameter, "数值");
        return value;
    }
    lua_Number number(int index, const char* parameter, lua_Number fallback) const {
        // Read first: a given argument, the usual case, costs one call into Lua.
        int isNumber = 0;
        const lua_Number value = lua_tonumberx(L_, index, &isNumber);
        if (isNumber) return value;
        if (lua_isnoneornil(L_, index)) return fallback;
        wrongType(index, parameter, "数值");
    }
    /// A number that is finite: what every coordinate, size, angle and scale must be.
    lua_Number finite(int index, const char* parameter) const {
        const lua_Number value = number(index, parameter);
        if (!std::isfinite(value)) notFinite(index, parameter, value);
        return value;
    }
    lua_Number finite(int index, const char* parameter, lua_Number fallback) const {
        const lua_Number value = number(index, parameter, fallback);
        if (!std::isfinite(value)) notFinite(index, parameter, value);
        return value;
    }
    /// A finite number from `least` to `most`: otherwise "…应在 <least> 到 <most> 之间，实际是 <value>".
    lua_Number within(int index, const char* parameter, lua_Number least, lua_Number most,
                      lua_Number fallback) const {
        const lua_Number value = finite(index, parameter, fallback);
        if (!(value >= least && value <= most))
            refuse(index, parameter, "应在 " + numberText(least) + " 到 " + numberText(most) + " 之间，实际是 " +
                                        numberText(value));
        return value;
    }
    std::uint32_t colour(int index, const char* parameter) const { return colourBits(number(index, parameter)); }
    std::uint32_t colour(int index, const char* parameter, std::uint32_t fallback) const {
        int isNumber = 0;
        const lua_Number value = lua_tonumberx(L_, index, &isNumber);
        if (isNumber) return colourBits(value);
        if (lua_isnoneornil(L_, index)) return fallback;
        wrongType(index, parameter, "数值");
    }
    /// nil/false is false, anything else true; missing takes `fallback`.
    bool flag(int index, bool fallback) const {
        return lua_isnone(L_, index) || lua_isnil(L_, index) ? fallback : lua_toboolean(L_, index) != 0;
    }
    /// A string (numbers are accepted and converted, as Lua does).
    const char* text(int index, const char* parameter, std::size_t* length = nullptr) const {
        const int type = lua_type(L_, index);
        if (type != LUA_TSTRING && type != LUA_TNUMBER) wrongType(index, parameter, "文本");
        return lua_tolstring(L_, index, length);
    }
    const char* text(int index, const char* parameter, const char* fallback) const {
        return lua_isnoneornil(L_, index) ? fallback : text(index, parameter);
    }
    /// A full userdata whose metatable is the one at `metatableIndex`.
    void* object(int index, const char* parameter, int metatableIndex, const char* kind) const {
        void* data = lua_touserdata(L_, index);
        if (data && lua_type(L_, index) == LUA_TUSERDATA && lua_getmetatable(L_, index)) {
            const bool same = lua_rawequal(L_, -1, metatableIndex) != 0;
            lua_pop(L_, 1);
            if (same) return data;
        }
        wrongType(index, parameter, kind);
    }

    [[noreturn]] void wrongType(int index, const char* parameter, const char* kind) const {
        refuse(index, parameter, std::string("应为") + kind + "，实际是 " + luaL_typename(L_, index));
    }
    [[noreturn]] void notFinite(int index, const char* parameter, lua_Number value) const {
        refuse(index, parameter, "应为有限数值，实际是 " + numberText(value), true);
    }
    /// Raises "<where>: <command>: <message>".
    [[noreturn]] void fail(const char* message) const { raiseAtGame(L_, std::string(command_) + ": " + message); }
    /// Raises "<where>: <command>: 参数 <n>（<parameter>）<text>" for the command the error is
    /// blamed on (see the class comment). `notFinite`: the error is a number that is not
    /// finite, which a calling command may have computed from one of its own arguments.
    [[noreturn]] void refuse(int index, const char* parameter, const std::string& text, bool notFinite = false) const {
        std::string command = command_, shownParameter = parameter, shownText = text;
        int level = 1;
        lua_Debug caller{};
        if (lua_getstack(L_, 1, &caller) && lua_getinfo(L_, "Snf", &caller)) {
            if (std::string_view(caller.what) == "Lua" && isLibraryFrame(L_, caller)) {
                // The function's parameters, read from the function itself (lua_getlocal without a frame).
                int parameters = 0, self = 0, found = 0;
                while (const char* local = lua_getlocal(L_, nullptr, parameters + 1)) {
                    ++parameters;
                    if (parameters == 1 && std::string_view(local) == "self") self = 1;
                    if (!found && std::string_view(local) == parameter) found = parameters;
                }
                // A command that computes the value from its own arguments: a non-finite one is the cause.
                for (int n = self + 1; notFinite && !found && n <= parameters; ++n) {
                    const char* local = lua_getlocal(L_, &caller, n);
                    if (lua_type(L_, -1) == LUA_TNUMBER && !std::isfinite(lua_tonumber(L_, -1))) {
                        found = n;
                        shownParameter = local;
                        shownText = "应为有限数值，实际是 " + numberText(lua_tonumber(L_, -1));
                    }
                    lua_pop(L_, 1);
                }
                // A method hands on the engine's object its self holds (self[1]): a wrong one is its self's.
                if (!found && self && selfHolds(caller, index)) {
                    found = 1;
                    shownParameter = "self";
                }
                if (found) {
                    command = commandName(L_, caller.name);
                    const bool method = caller.namewhat && std::string_view(caller.namewhat) == "method";
                    index = found - (method ? self : 0);
                    level = 2;
                }
            }
            lua_pop(L_, 1);
        }
        // The self of a method call is no argument the game counted: it is "the object".
        const std::string place = index == 0 ? std::string("对象") : "参数 " + std::to_string(index);
        raiseAtGame(L_, command + ": " + place + "（" + shownParameter + "）" + shownText, level);
    }

private:
    /// True when the first local of `caller` (its self) is a table whose [1] is the argument at `index`.
    bool selfHolds(lua_Debug& caller, int index) const {
        if (!lua_getlocal(L_, &caller, 1)) return false;
        bool holds = false;
        if (lua_istable(L_, -1)) {
            lua_rawgeti(L_, -1, 1);
            holds = !lua_isnil(L_, -1) && lua_rawequal(L_, -1, index) != 0;
            lua_pop(L_, 1);
        }
        lua_pop(L_, 1);
        return holds;
    }

    lua_State* L_;
    const char* command_;
};

/// Runs `body`, turning a C++ exception into a Lua error carrying its message after the
/// game's place (see raiseAtGame) (LuaJIT's own errors pass through untouched). Returns what `body` returns.
template <class Body>
int catchErrors(lua_State* L, Body&& body) {
    std::string message;
    try {
        return body();
    } catch (const std::exception& error) {
        message = error.what();
    }
    raiseAtGame(L, message);
}

/// Marks a function that the standard library calls through LuaJIT's FFI (listed in kel2d.map).
#define KEL_FAST_ENTRY extern "C" __attribute__((visibility("default")))

/// The body of an FFI entry: such a call has no Lua stack to raise an error on, so it returns
/// 0 when `body` ran and 1 when it could not (arguments the checked function refuses, such as
/// a number that is not finite, no window, or `body` threw) before drawing anything. The
/// caller then makes the same call through the checked function, which raises the error its
/// command would.
template <class Body>
int fastCall(void* runtime, bool argumentsFine, Body&& body) noexcept {
    auto* r = static_cast<Runtime*>(runtime);
    if (!argumentsFine || !r || !r->window.isOpen()) return 1;
    try {
        body(*r);
        return 0;
    } catch (...) {
        return 1;
    }
}

/// Registers `functions` into a new table left on the stack. Every function gets the runtime
/// as its first upvalue and the `extra` values on the top of the stack (popped) after it.
inline void registerFunctions(lua_State* L, Runtime& runtime, const luaL_Reg* functions, int extra = 0) {
    int count = 0;
    while (functions[count].name) ++count;
    lua_createtable(L, 0, count);
    lua_insert(L, -(extra + 1));
    lua_pushlightuserdata(L, &runtime);
    lua_insert(L, -(extra + 1));
    luaL_setfuncs(L, functions, extra + 1);
}

/// A new metatable for userdata of type T: its __gc runs T's destructor. Left on the stack.
template <class T>
void pushMetatable(lua_State* L, const char* name) {
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, [](lua_State* L) -> int {
        static_cast<T*>(lua_touserdata(L, 1))->~T();
        return 0;
    });
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__metatable");
}

/// Makes a T in a new userdata from `args` and gives it the metatable at `metatableIndex`;
/// when the constructor throws, the userdata stays without a metatable, so it never runs ~T.
template <class T, class... A>
T* newObject(lua_State* L, int metatableIndex, A&&... args) {
    void* memory = lua_newuserdata(L, sizeof(T));
    T* object = new (memory) T(std::forward<A>(args)...);
    lua_pushvalue(L, metatableIndex);
    lua_setmetatable(L, -2);
    return object;
}

/// The answer of a command that can fail without being an error: true, or false and the reason.
inline int pushOutcome(lua_State* L, bool ok, const std::string& reason) {
    lua_pushboolean(L, ok ? 1 : 0);
    if (ok) return 1;
    lua_pushlstring(L, reason.data(), reason.size());
    return 2;
}

/// The error of every drawing call made before the game window exists.
inline constexpr const char* kNoWindow = "请先创建游戏窗口（KEL引擎.创建）";

}  // namespace kel
