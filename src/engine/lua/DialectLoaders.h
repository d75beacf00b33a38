// Loading dialect chunks into a Lua state, and the state's own loaders made to read the dialect.
#pragma once

#include <cstddef>
#include <string_view>

#include "dialect/ErrorMessages.h"

struct lua_State;

namespace kel {

/// Loads dialect source: bytes decoded by the read rule (UTF-8 or GBK), translated,
/// loaded with `chunkname`. Precompiled chunks are refused. On failure the error
/// message on the stack is LuaJIT's, naming dialect words. Returns Lua's status code.
int loadDialectBuffer(lua_State* L, std::string_view bytes, const char* chunkname);

/// Loads a dialect file as Kel_loadfile does (a first line starting with "#" is skipped).
int loadDialectFile(lua_State* L, const char* path);

/// Replaces loadstring, load, loadfile, dofile and require's Lua-file searcher
/// with versions that read the dialect. Call after the standard libraries are open.
void installDialectLoaders(lua_State* L);

/// Sets how the state's error messages read: KEL_ERRORS_ENVIRONMENT, _CHINESE or _ENGLISH
/// (kel.h); another value is taken as KEL_ERRORS_ENVIRONMENT.
void setErrorLanguage(lua_State* L, int language);

/// The language of the state's error messages: as `setErrorLanguage` chose, else English
/// when the environment variable QMR_ERRORS is "en", else Chinese.
ErrorLanguage errorLanguage(lua_State* L);

/// Rewrites the string error message at the top of the stack as `errorMessageText` gives
/// it in `language`; a value that is no string is left alone. The loaders give scripts
/// LuaJIT's English (with dialect words); the engine's interface shows messages to the
/// user in the state's language.
void rewriteErrorMessage(lua_State* L, ErrorLanguage language);

}  // namespace kel
