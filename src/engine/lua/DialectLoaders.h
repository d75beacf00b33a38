// Loading dialect chunks into a Lua state, and the state's own loaders made to read the dialect.
#pragma once

#include <cstddef>
#include <string_view>

struct lua_State;

namespace kel {

/// Loads dialect source: bytes decoded by the read rule (UTF-8 or GBK), translated,
/// loaded with `chunkname`. Binary chunks load as they are. On failure the error
/// message on the stack names dialect words. Returns Lua's status code.
int loadDialectBuffer(lua_State* L, std::string_view bytes, const char* chunkname);

/// Loads a dialect file as Kel_loadfile does (a first line starting with "#" is skipped).
int loadDialectFile(lua_State* L, const char* path);

/// Replaces loadstring, load, loadfile, dofile and require's Lua-file searcher
/// with versions that read the dialect. Call after the standard libraries are open.
void installDialectLoaders(lua_State* L);

/// Rewrites the string error message at the top of the stack to name dialect words.
void rewriteErrorMessage(lua_State* L);

}  // namespace kel
