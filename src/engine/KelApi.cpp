// The exported C interface of libkel.
#define KEL_BUILDING 1
#include "kel.h"

#include <lua.hpp>
#include <zlib.h>

#include <string>

#include "dialect/Dialect.h"
#include "platform/Colour.h"
#include "lua/DialectLoaders.h"
#include "runtime/Runtime.h"

extern "C" {

const char* KelFileVersion(void) { return "2.2.0.0"; }

int Kel_110(int alpha, int red, int green, int blue) { return qmr::argb(alpha, red, green, blue); }

int Kel_306(unsigned char* dst, unsigned long* dstLen, const unsigned char* src, unsigned long srcLen) {
    if (!dstLen || (!dst && *dstLen > 0) || (!src && srcLen > 0)) return Z_STREAM_ERROR;
    return compress(dst, dstLen, src, srcLen);
}

int Kel_277(unsigned char* dst, unsigned long* dstLen, const unsigned char* src, unsigned long srcLen) {
    if (!dstLen || (!dst && *dstLen > 0) || (!src && srcLen > 0)) return Z_STREAM_ERROR;
    return uncompress(dst, dstLen, src, srcLen);
}

lua_State* Kel_newstate(void) { return luaL_newstate(); }

void Kel_openlibs(lua_State* L) {
    luaL_openlibs(L);
    kel::installDialectLoaders(L);
    kel::openRuntime(L);
}

void Kel_close(lua_State* L) {
    if (L) lua_close(L);
}

int Kel_loadfile(lua_State* L, const char* path) { return kel::loadDialectFile(L, path); }

int Kel_loadbuffer(lua_State* L, const char* bytes, size_t length, const char* chunkname) {
    return kel::loadDialectBuffer(L, std::string_view(bytes ? bytes : "", bytes ? length : 0),
                                  chunkname ? chunkname : "=(buffer)");
}

int Kel_pcall(lua_State* L, int nargs, int nresults, int errfunc) {
    int status = lua_pcall(L, nargs, nresults, errfunc);
    if (status != 0) kel::rewriteErrorMessage(L);
    return status;
}

namespace {
int traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}
}  // namespace

void Kel_pushtraceback(lua_State* L) { lua_pushcfunction(L, traceback); }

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

const char* Kel_translate(const char* source, size_t length, size_t* resultLength) {
    thread_local std::string result;
    result = kel::translateDialect(std::string_view(source ? source : "", source ? length : 0));
    if (resultLength) *resultLength = result.size();
    return result.c_str();
}

}  // extern "C"
