// The dialect-aware loaders of a Lua state.
#include "lua/DialectLoaders.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialect/Dialect.h"
#include "dialect/ErrorMessages.h"
#include "kel.h"
#include "lua/Debugger.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "shared/RunnerEnvironment.h"

namespace kel {
namespace {

/// The registry key of the state's error language (the address is the key).
const char kErrorLanguageKey = 0;

}  // namespace

// Reads back the integer that setErrorLanguage stored under this key's address. Any value other
// than the two explicit choices falls through to the environment check.
ErrorLanguage errorLanguage(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kErrorLanguageKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const lua_Integer chosen = lua_tointeger(L, -1);
    lua_pop(L, 1);
    if (chosen == KEL_ERRORS_CHINESE) return ErrorLanguage::Chinese;
    if (chosen == KEL_ERRORS_ENGLISH) return ErrorLanguage::English;
    // Only an exact match with the English value selects English. An unset variable or any other
    // text gives Chinese.
    const char* variable = std::getenv(QMR_ERRORS_VARIABLE);
    return variable && std::strcmp(variable, QMR_ERRORS_ENGLISH) == 0 ? ErrorLanguage::English : ErrorLanguage::Chinese;
}

namespace {

/// Bytes of a script as UTF-8 text by the read rule.
std::string scriptText(std::string_view bytes) { return qmr::decodeText(bytes).text; }

/// LuaJIT bytecode has no verifier: a damaged or hostile chunk can crash the
/// program that loads it, so only script text is ever loaded.
bool isPrecompiledChunk(std::string_view bytes) { return !bytes.empty() && bytes[0] == '\x1b'; }

// When no name is given, the chunk name defaults to the source text itself. On failure,
// loadDialectBuffer leaves the message on top; the pushed nil is moved beneath it, so the script
// gets nil, message.
int loadstringDialect(lua_State* L) {
    size_t length = 0;
    const char* source = luaL_checklstring(L, 1, &length);
    const char* chunkname = luaL_optstring(L, 2, source);
    if (loadDialectBuffer(L, std::string_view(source, length), chunkname) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int loadDialect(lua_State* L) {
    // load(string) as LuaJIT 2.1 allows, or load(reader function).
    if (lua_type(L, 1) == LUA_TSTRING) return loadstringDialect(L);
    // The reader is called without protection, so an error raised inside it propagates to the
    // caller of load.
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkname = luaL_optstring(L, 2, "=(load)");
    std::string source;
    // Collects the reader's pieces until it returns nil or an empty string. A result that is
    // neither a string nor a number aborts with nil plus a message, and nothing is loaded.
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            lua_pushliteral(L, "reader function must return a string");
            return 2;
        }
        size_t n = 0;
        const char* piece = lua_tolstring(L, -1, &n);
        source.append(piece, n);
        lua_pop(L, 1);
        if (n == 0) break;
    }
    if (loadDialectBuffer(L, source, chunkname) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

/// Loads standard input as a dialect script.
int loadStandardInput(lua_State* L) {
    // Reads standard input in 64 KiB blocks and stops when fread returns 0, whether at end of
    // input or on a read error.
    std::string source;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) source.append(buffer, n);
    return loadDialectBuffer(L, source, "=stdin");
}

int loadfileDialect(lua_State* L) {
    // Calling loadfile with no argument or nil reads standard input. Both paths report failure as
    // nil, message.
    if (lua_isnoneornil(L, 1)) {
        if (loadStandardInput(L) == 0) return 1;
    } else if (loadDialectFile(L, luaL_checkstring(L, 1)) == 0) {
        return 1;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int dofileDialect(lua_State* L) {
    const char* path = luaL_optstring(L, 1, nullptr);
    // Trimming to one slot puts the loaded chunk at index 2. Its results then fill the stack above
    // the path slot, so a chunk returning two values makes dofile return 2.
    lua_settop(L, 1);
    int status = path ? loadDialectFile(L, path) : loadStandardInput(L);
    // A failed load raises the message that the loader left on top.
    if (status != 0) lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

/// require's searcher for Lua files: finds `name` along package.path and loads
/// it as a dialect file.
int searchDialectFile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const char* pathList = lua_tostring(L, -1);
    if (!pathList) luaL_error(L, "'package.path' must be a string");
    // Dots become folders. For example, "a.b" with the template "./?.lua" gives "./a/b.lua".
    std::string module(name);
    for (char& c : module)
        if (c == '.') c = '/';
    std::string tried;
    std::string_view templates(pathList);
    std::size_t pos = 0;
    // Using <= lets the template after the last ';' be tried. After it, pos becomes size+1 and the
    // loop ends. Empty templates between separators are skipped.
    while (pos <= templates.size()) {
        std::size_t end = templates.find(';', pos);
        if (end == std::string_view::npos) end = templates.size();
        std::string candidate(templates.substr(pos, end - pos));
        pos = end + 1;
        if (candidate.empty()) continue;
        // Each search resumes after the text just inserted, so characters from the module name are
        // never rescanned as placeholders.
        for (std::size_t q = candidate.find('?'); q != std::string::npos; q = candidate.find('?', q + module.size()))
            candidate.replace(q, 1, module);
        // The first regular file found wins. If it fails to load, the error names both the module
        // and the file. If no file matches, the list of tried paths is returned as a string for
        // require to add to its message.
        if (qmr::isRegularFile(candidate)) {
            if (loadDialectFile(L, candidate.c_str()) != 0)
                luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name,
                           candidate.c_str(), lua_tostring(L, -1));
            return 1;
        }
        tried += "\n\tno file '" + candidate + "'";
    }
    lua_pushstring(L, tried.c_str());
    return 1;
}

}  // namespace

void setErrorLanguage(lua_State* L, int language) {
    lua_pushlightuserdata(L, const_cast<char*>(&kErrorLanguageKey));
    lua_pushinteger(L, language);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void rewriteErrorMessage(lua_State* L, ErrorLanguage language) {
    if (lua_type(L, -1) != LUA_TSTRING) return;
    size_t n = 0;
    const char* message = lua_tolstring(L, -1, &n);
    std::string rewritten = errorMessageText(std::string_view(message, n), language);
    lua_pop(L, 1);
    lua_pushlstring(L, rewritten.data(), rewritten.size());
}

int loadDialectBuffer(lua_State* L, std::string_view bytes, const char* chunkname) {
    if (isPrecompiledChunk(bytes)) {
        // Drops a leading '@' or '=' from the chunk name for the message. A null chunk name is
        // shown as "?".
        const char* name = chunkname && (*chunkname == '@' || *chunkname == '=') ? chunkname + 1 : chunkname;
        lua_pushfstring(L, "%s: 不能加载预编译的代码块，只能加载脚本文本", name ? name : "?");
        return LUA_ERRSYNTAX;
    }
    std::string text = scriptText(bytes);
    // The text is decoded, translated into Lua and then instrumented. The debugger leaves it
    // unchanged unless the state is being debugged.
    std::string lua = debugger::instrument(L, chunkname, translateDialect(text));
    // Text only, whatever the translation gives.
    int status = luaL_loadbufferx(L, lua.data(), lua.size(), chunkname, "t");
    // Load errors are always rewritten in English here. On success, the new function is on top,
    // which is where debugger::loaded expects it.
    if (status != 0) rewriteErrorMessage(L, ErrorLanguage::English);
    else debugger::loaded(L, chunkname);
    return status;
}

int loadDialectFile(lua_State* L, const char* path) {
    std::string reason;
    auto bytes = qmr::readFileBytes(path, &reason);
    if (!bytes) {
        // The reason says what stands there instead of a script: a folder, a FIFO, a file too large.
        lua_pushfstring(L, "cannot open %s: %s", path, reason.c_str());
        return LUA_ERRFILE;
    }
    // source is declared outside the branch because view is made to point into it and must stay
    // valid until the buffer is loaded.
    std::string_view view(*bytes);
    std::string source;
    if (view.starts_with("#")) {
        // Skip a first "#!" line as Lua does, keeping its line break for the line numbers.
        std::size_t nl = view.find('\n');
        source = nl == std::string_view::npos ? std::string() : std::string(view.substr(nl));
        view = source;
    }
    std::string chunkname = std::string("@") + path;
    return loadDialectBuffer(L, view, chunkname.c_str());
}

void installDialectLoaders(lua_State* L) {
    static const luaL_Reg globals[] = {
        {"loadstring", loadstringDialect},
        {"load", loadDialect},
        {"loadfile", loadfileDialect},
        {"dofile", dofileDialect},
        {nullptr, nullptr},
    };
    // Each global is overwritten unconditionally, replacing the library versions that were
    // installed before.
    for (const luaL_Reg* r = globals; r->name; ++r) {
        lua_pushcfunction(L, r->func);
        lua_setglobal(L, r->name);
    }
    // package.loaders[2] is the Lua-file searcher.
    lua_getglobal(L, "package");
    // Slot 2 of package.loaders is replaced only when both tables exist. The two pops keep the
    // stack balanced in every branch.
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            lua_pushcfunction(L, searchDialectFile);
            lua_rawseti(L, -2, 2);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace kel
