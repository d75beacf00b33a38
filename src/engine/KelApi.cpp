// The exported C interface of libkel.
#define KEL_BUILDING 1
#include "kel.h"

#include <lua.hpp>
#include <zlib.h>

#include <string>

#include "shared/OutputLine.h"
#include "dialect/Dialect.h"
#include "lua/Debugger.h"
#include "lua/DialectLoaders.h"
#include "lua/GameIdentity.h"
#include "lua/GamePlace.h"
#include "lua/Reload.h"
#include "lua/RuntimeLoader.h"
#include "lua/Traceback.h"
#include "lua/Watch.h"
#include "shared/Colour.h"
#include "shared/EngineVersion.h"
#include "output/Output.h"
#include "output/wrap_Output.h"

// The C header's output kinds must have the same values as the output module's, so a kind given to
// Kel_write or written by runTop reaches the sink unchanged; the build stops if either side
// changes alone.
static_assert(KEL_OUTPUT_DEBUG == qmr::kOutputDebug && KEL_OUTPUT_RUNTIME_ERROR == qmr::kOutputRuntimeError,
              "kel.h names the output kinds of the output lines");

extern "C" {

const char* KelFileVersion(void) { return qmr::kEngineVersion; }

// Passes the four channel values to qmr::argb and returns its packed int unchanged.
int Kel_110(int alpha, int red, int green, int blue) { return qmr::argb(alpha, red, green, blue); }

int Kel_306(unsigned char* dst, unsigned long* dstLen, const unsigned char* src, unsigned long srcLen) {
    // A null length pointer, a null destination with a non-zero capacity, or a null source with a
    // non-zero length returns zlib's stream error before zlib is called; null buffers with a zero
    // length go on to zlib.
    if (!dstLen || (!dst && *dstLen > 0) || (!src && srcLen > 0)) return Z_STREAM_ERROR;
    // On entry *dstLen is the capacity of dst, and on success zlib sets it to the number of bytes
    // written; a destination that is too small gives Z_BUF_ERROR.
    return compress(dst, dstLen, src, srcLen);
}

int Kel_277(unsigned char* dst, unsigned long* dstLen, const unsigned char* src, unsigned long srcLen) {
    // The same guard as Kel_306; *dstLen must hold the capacity of dst, and zlib reports
    // Z_BUF_ERROR when it is too small and Z_DATA_ERROR when the input is not a valid stream.
    if (!dstLen || (!dst && *dstLen > 0) || (!src && srcLen > 0)) return Z_STREAM_ERROR;
    return uncompress(dst, dstLen, src, srcLen);
}

lua_State* Kel_newstate(void) { return luaL_newstate(); }

void Kel_openlibs(lua_State* L) {
    // The standard libraries are opened first, so the engine's loaders and modules are installed
    // in a state that already has them.
    luaL_openlibs(L);
    kel::installDialectLoaders(L);
    kel::output::open(L);
    kel::watch::openBeat(L);
    kel::reload::open(L);
    kel::openRuntime(L);
}

void Kel_close(lua_State* L) {
    // A null state is ignored. The watch and the debugger are stopped while L is still valid,
    // because lua_close frees it.
    if (!L) return;
    kel::watch::stop(L);
    kel::debugger::stop(L);
    lua_close(L);
}

// Returns 0 when the watch started, and -1 for a null state or when kel::watch::start reports
// failure.
int Kel_watch(lua_State* L, double seconds) { return L && kel::watch::start(L, seconds) ? 0 : -1; }

void Kel_stopandreport(lua_State* L) { kel::watch::stopWithReport(L); }

namespace {
/// A status of the engine's interface: its error message as the user reads it.
int shown(lua_State* L, int status) {
    // Only a failed status changes the stack: the error message on top is rewritten in the
    // language kel::errorLanguage gives for this state. The status itself is returned unchanged.
    if (status != 0) kel::rewriteErrorMessage(L, kel::errorLanguage(L));
    return status;
}

/// Loads a script held in memory; the message of a failure is LuaJIT's.
int loadBuffer(lua_State* L, const char* bytes, size_t length, const char* chunkname) {
    // A null buffer loads as an empty script whatever its length is. A null chunk name becomes
    // "=(buffer)", and Lua's leading "=" makes messages show it as "(buffer)".
    return kel::loadDialectBuffer(L, std::string_view(bytes ? bytes : "", bytes ? length : 0),
                                  chunkname ? chunkname : "=(buffer)");
}
}  // namespace

// On success the loaded chunk is left on top; on failure the rewritten message is left there
// instead.
int Kel_loadfile(lua_State* L, const char* path) { return shown(L, kel::loadDialectFile(L, path)); }

int Kel_loadbuffer(lua_State* L, const char* bytes, size_t length, const char* chunkname) {
    return shown(L, loadBuffer(L, bytes, length, chunkname));
}

int Kel_pcall(lua_State* L, int nargs, int nresults, int errfunc) {
    // Used by runTop as well, so the error value its traceback handler builds is also passed
    // through shown before it is reported.
    return shown(L, lua_pcall(L, nargs, nresults, errfunc));
}

void Kel_seterrors(lua_State* L, int language) {
    if (L) kel::setErrorLanguage(L, language);
}

namespace {
int traceback(lua_State* L) {
    // Runs as a pcall message handler, with the error object at index 1. lua_tostring also accepts
    // numbers.
    const char* message = lua_tostring(L, 1);
    if (!message) {
        // An object whose __tostring gives a string is returned as that string, with no traceback
        // and no stop in the debugger. Any other non-string gets a placeholder text naming its
        // type.
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // An error of a support library's code is said at the game's line that called it.
    const std::string shown = kel::gameMessage(L, message);
    // A debugged game stops at the error's line, its frames still there, before it is reported.
    kel::debugger::atError(L, kel::errorMessageText(shown.c_str(), kel::errorLanguage(L)));
    // The traceback text is pushed on top and returned as the handler's only result, so pcall
    // leaves it as the error value.
    kel::pushTraceback(L, L, shown.c_str(), 1);
    return 1;
}
}  // namespace

// Lets a host pass the same handler as errfunc to its own Kel_pcall calls.
void Kel_pushtraceback(lua_State* L) { lua_pushcfunction(L, traceback); }

namespace {
/// Runs the function on top of the stack under the traceback handler; an error
/// goes to the output. Returns Lua's status.
int runTop(lua_State* L) {
    // Puts the handler just below the function. For example, the stack [a, f] (top 2) becomes [a,
    // h, f]; the pcall consumes f and leaves [a, h] or [a, h, msg]; removing index 2 leaves [a] or
    // [a, msg].
    const int handler = lua_gettop(L);
    lua_pushcfunction(L, traceback);
    lua_insert(L, handler);
    const int status = Kel_pcall(L, 0, 0, handler);
    lua_remove(L, handler);
    if (status == 0) return 0;
    // The message is written as a runtime error and popped, so on either outcome the stack ends as
    // it was below the function.
    const char* message = lua_tostring(L, -1);
    kel::output::write(L, message ? message : "(error)", KEL_OUTPUT_RUNTIME_ERROR);
    lua_pop(L, 1);
    return status;
}

/// A load's status: on failure the message goes to the output and leaves the stack.
int reportLoad(lua_State* L, int status) {
    // On success the loaded chunk stays on top for runTop. On failure nothing is left on the
    // stack.
    if (shown(L, status) == 0) return 0;
    const char* message = lua_tostring(L, -1);
    kel::output::write(L, message ? message : "(error)", KEL_OUTPUT_RUNTIME_ERROR);
    lua_pop(L, 1);
    return status;
}

/// The loader package.preload holds for a script: upvalue 1 is its path.
int preloadedScript(lua_State* L) {
    // Called by require with the module name as argument 1. The path upvalue is always a string,
    // because Kel_preload refuses a null path.
    const char* name = luaL_checkstring(L, 1);
    const char* path = lua_tostring(L, lua_upvalueindex(1));
    if (kel::loadDialectFile(L, path) != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, path, lua_tostring(L, -1));
    // The chunk gets the module name as its single argument, and its one result is returned to
    // require.
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    return 1;
}

/// The loader package.preload holds for a script kept in memory: upvalue 1 is its text,
/// upvalue 2 its chunk name.
int preloadedBuffer(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    std::size_t length = 0;
    const char* bytes = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* chunkname = lua_tostring(L, lua_upvalueindex(2));
    if (loadBuffer(L, bytes, length, chunkname) != 0) {
        // Named as messages name the chunk: without the "=" or "@" that says how to show it.
        const char* shown = chunkname && (*chunkname == '=' || *chunkname == '@') ? chunkname + 1 : chunkname;
        return luaL_error(L, "error loading module '%s' from '%s':\n\t%s", name, shown ? shown : "",
                          lua_tostring(L, -1));
    }
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    return 1;
}

/// Sets package.preload[name] to the function on top of the stack, which it pops.
void setPreload(lua_State* L, const char* name) {
    // The stack starts as [f]. With the package table it becomes [f, package, preload], so -3 is
    // the function; the pops at the end remove the function in every case, even when package or
    // preload is not a table and nothing is set.
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -3);
            lua_setfield(L, -2, name);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
}
}  // namespace

void Kel_setoutput(lua_State* L, Kel_Output output, void* userdata) { kel::output::setSink(L, output, userdata); }

// A null text is written as an empty one.
void Kel_write(lua_State* L, const char* text, int kind) { kel::output::write(L, text ? text : "", kind); }

int Kel_runfile(lua_State* L, const char* path) {
    // A load failure is reported and returned without running anything. A loaded chunk is run with
    // no arguments and its results are dropped.
    const int status = reportLoad(L, kel::loadDialectFile(L, path ? path : ""));
    return status != 0 ? status : runTop(L);
}

int Kel_runbuffer(lua_State* L, const char* bytes, size_t length, const char* chunkname) {
    const int status = reportLoad(L, loadBuffer(L, bytes, length, chunkname));
    return status != 0 ? status : runTop(L);
}

int Kel_reload(lua_State* L, const char* path) { return kel::reload::reloadScript(L, path); }

void Kel_marklibrary(lua_State* L, const char* chunkname) { kel::markLibraryChunk(L, chunkname); }

int Kel_callglobal(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    // Returns 0 both when the global is not a function and when it ran without error, so a caller
    // cannot tell those two cases apart.
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    return runTop(L);
}

void Kel_setpath(lua_State* L, const char* folder) {
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        // The new path is the folder's "?.lua" pattern followed only by the old entries that
        // contain "/luajit", kept in their order. For example, folder "game" and old path
        // "./?.lua;/usr/share/luajit-2.1/?.lua" give "game/?.lua;/usr/share/luajit-2.1/?.lua". A
        // null folder gives "./?.lua".
        std::string path = std::string(folder ? folder : ".") + "/?.lua";
        // LuaJIT's own modules written in Lua (jit.v, jit.dump, ...) stay reachable.
        lua_getfield(L, -1, "path");
        const std::string previous = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        // Splits the old path at each ';'. Empty pieces, such as the ones ";;" produces, contain
        // no "/luajit" and so are dropped.
        for (std::size_t from = 0; from < previous.size();) {
            std::size_t end = previous.find(';', from);
            if (end == std::string::npos) end = previous.size();
            const std::string entry = previous.substr(from, end - from);
            if (entry.find("/luajit") != std::string::npos) path += ";" + entry;
            from = end + 1;
        }
        lua_pushstring(L, path.c_str());
        lua_setfield(L, -2, "path");
    }
    lua_pop(L, 1);
}

void Kel_preload(lua_State* L, const char* name, const char* path) {
    // A null name or path does nothing and leaves the stack unchanged. Otherwise the file is read
    // only when require asks for the name.
    if (!name || !path) return;
    lua_pushstring(L, path);
    lua_pushcclosure(L, preloadedScript, 1);
    setPreload(L, name);
}

void Kel_preloadbuffer(lua_State* L, const char* name, const char* bytes, size_t length, const char* chunkname) {
    if (!name) return;
    // lua_pushlstring copies the text into the state, so the caller may free its buffer after this
    // call returns.
    lua_pushlstring(L, bytes ? bytes : "", bytes ? length : 0);
    lua_pushstring(L, chunkname ? chunkname : "=(buffer)");
    lua_pushcclosure(L, preloadedBuffer, 2);
    setPreload(L, name);
}

void Kel_setgame(lua_State* L, const char* name, const char* folder) {
    // Each name or folder given replaces the registry value under its key, and a null one leaves
    // the previous value in place.
    if (name) {
        lua_pushstring(L, name);
        lua_setfield(L, LUA_REGISTRYINDEX, kel::kGameNameKey);
    }
    if (folder) {
        lua_pushstring(L, folder);
        lua_setfield(L, LUA_REGISTRYINDEX, kel::kGameFolderKey);
    }
}

void Kel_setargs(lua_State* L, int argc, const char* const* argv, int script) {
    // Lays out arg as the stand-alone interpreter does: argv[script] at 0, the script's arguments
    // at 1 and up, and anything before it at negative indices. For example, argc 4 and script 1
    // put argv[0] at -1, argv[1] at 0 and argv[2..3] at 1..2. The size hints are then 2 array
    // slots and 2 hash slots.
    lua_createtable(L, argc > script ? argc - script - 1 : 0, script + 1);
    for (int i = 0; i < argc; ++i) {
        lua_pushstring(L, argv[i]);
        lua_rawseti(L, -2, i - script);
    }
    lua_setglobal(L, "arg");
}

// These pass straight through to the Lua C API functions of the same names and follow their stack
// rules.
const char* Kel_tolstring(lua_State* L, int index, size_t* length) {
    return lua_tolstring(L, index, length);
}
int Kel_gettop(lua_State* L) { return lua_gettop(L); }
void Kel_settop(lua_State* L, int index) { lua_settop(L, index); }
int Kel_type(lua_State* L, int index) { return lua_type(L, index); }
void Kel_getglobal(lua_State* L, const char* name) { lua_getglobal(L, name); }
void Kel_setglobal(lua_State* L, const char* name) { lua_setglobal(L, name); }
void Kel_pushstring(lua_State* L, const char* text) { lua_pushstring(L, text); }
void Kel_pushcfunction(lua_State* L, lua_CFunction function) { lua_pushcfunction(L, function); }

int Kel_debugstart(lua_State* L, Kel_Stopped stopped, Kel_Serve serve, void* userdata) {
    // Returns 0 when the debugger started, and -1 otherwise.
    return kel::debugger::start(L, stopped, serve, userdata) ? 0 : -1;
}

void Kel_debugbreak(lua_State* L, const char* path, int line, int enabled, int hitcount, const char* condition) {
    // Any non-zero enabled value counts as enabled.
    kel::debugger::setBreakpoint(L, path, line, enabled != 0, hitcount, condition);
}

void Kel_debugunbreak(lua_State* L, const char* path, int line) { kel::debugger::removeBreakpoints(L, path, line); }

void Kel_debugpause(lua_State* L) { kel::debugger::pause(L); }

void Kel_debugserve(lua_State* L) { kel::debugger::askServe(L); }

int Kel_debugframes(lua_State* L, Kel_Frame frame, void* userdata) { return kel::debugger::frames(L, frame, userdata); }

int Kel_debugvariables(lua_State* L, int scope, int frame, int ref, int offset, Kel_Variable variable,
                       void* userdata) {
    return kel::debugger::variables(L, scope, frame, ref, offset, variable, userdata);
}

int Kel_debugevaluate(lua_State* L, int frame, const char* code, Kel_Text result, void* userdata) {
    return kel::debugger::evaluate(L, frame, code, result, userdata);
}

const char* Kel_translate(const char* source, size_t length, size_t* resultLength) {
    // The result lives in a per-thread buffer, so the returned pointer stays valid only until this
    // thread's next Kel_translate call. A null source translates as empty, and a null resultLength
    // is allowed.
    thread_local std::string result;
    result = kel::translateDialect(std::string_view(source ? source : "", source ? length : 0));
    if (resultLength) *resultLength = result.size();
    return result.c_str();
}

}  // extern "C"
