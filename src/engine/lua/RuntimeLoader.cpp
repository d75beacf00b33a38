// The module `kel` and the 2D runtime library loaded on its first use.
#include "lua/RuntimeLoader.h"

#include <dlfcn.h>
#include <lua.hpp>

#include <string>

namespace kel {

namespace {

/// The runtime's opener, loaded once per process from beside this library; null with
/// `error` set when it cannot be.
RuntimeOpen runtimeOpener(std::string& error) {
    static std::string failure;
    static const RuntimeOpen opener = [] () -> RuntimeOpen {
        Dl_info self{};
        if (!::dladdr(reinterpret_cast<void*>(&openRuntime), &self) || !self.dli_fname) {
            failure = "找不到引擎所在目录";
            return nullptr;
        }
        std::string path = self.dli_fname;
        const std::size_t slash = path.rfind('/');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kRuntimeFileName;
        // Kept loaded for the life of the process: states may still hold its objects.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failure = ::dlerror();
            return nullptr;
        }
        auto* open = reinterpret_cast<RuntimeOpen>(::dlsym(handle, kRuntimeOpenName));
        if (!open) failure = path + ": " + kRuntimeOpenName + " 不存在";
        return open;
    }();
    error = failure;
    return opener;
}

/// __index of `kel` while the runtime is not loaded: loads it into the table, then reads the key.
int loadOnFirstUse(lua_State* L) {
    std::string error;
    const RuntimeOpen open = runtimeOpener(error);
    if (!open) return luaL_error(L, "游戏运行库无法加载: %s", error.c_str());
    lua_pushnil(L);
    lua_setmetatable(L, 1);
    open(L, 1);
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

/// package.preload's loader of the module: a table that loads the runtime when first read.
int newRuntimeTable(lua_State* L) {
    lua_createtable(L, 0, 10);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, loadOnFirstUse);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    return 1;
}

}  // namespace

void openRuntime(lua_State* L) {
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "preload");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, newRuntimeTable);
        lua_setfield(L, -2, kModuleName);
    }
    lua_pop(L, 2);
}

}  // namespace kel
