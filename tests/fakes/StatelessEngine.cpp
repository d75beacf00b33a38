// A stand-in engine library of the right version whose Lua state cannot be created,
// as when the engine runs out of memory: every name is there, Kel_newstate gives NULL.
#define KEL_BUILDING
#include "kel.h"

extern "C" {
const char* KelFileVersion(void) { return "2.2.0.0"; }
int Kel_110(int alpha, int red, int green, int blue) {
    return static_cast<int>((unsigned(alpha & 255) << 24) | ((red & 255) << 16) | ((green & 255) << 8) | (blue & 255));
}
int Kel_306(unsigned char*, unsigned long*, const unsigned char*, unsigned long) { return -1; }
int Kel_277(unsigned char*, unsigned long*, const unsigned char*, unsigned long) { return -1; }
lua_State* Kel_newstate(void) { return nullptr; }
void Kel_openlibs(lua_State*) {}
void Kel_close(lua_State*) {}
int Kel_loadfile(lua_State*, const char*) { return 0; }
int Kel_loadbuffer(lua_State*, const char*, size_t, const char*) { return 0; }
int Kel_pcall(lua_State*, int, int, int) { return 0; }
void Kel_seterrors(lua_State*, int) {}
const char* Kel_tolstring(lua_State*, int, size_t* length) {
    if (length) *length = 0;
    return nullptr;
}
int Kel_gettop(lua_State*) { return 0; }
void Kel_settop(lua_State*, int) {}
}
