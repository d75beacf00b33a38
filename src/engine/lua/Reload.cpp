// Live reload: a script's top level replayed against a recording of the game's globals.
#include "lua/Reload.h"

#include <lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "kel.h"
#include "lua/DialectLoaders.h"
#include "lua/GameIdentity.h"
#include "output/Output.h"
#include "shared/RequireNames.h"

namespace kel::reload {
namespace {

/// The registry key of the reload routine (the address is the key).
const char kRoutineKey = 0;

// The routine works through metatables, closures and the debug library's upvalue calls, which
// read plainest in Lua. Run once by `open`, it keeps the standard functions as they are then and
// returns the routine: reload(chunk, globals, requireNames, chunkArgument) -> true, count | false, message.
//
// How a top level is replayed:
// - It runs with an environment that records instead of changing the game: what it assigns to a
//   global, or to a field of a table it reaches from the game, is kept aside. A game table it
//   reads is seen through a shadow table (reads pass through, writes stay in the shadow).
// - Calls of the game's own functions and of the engine's (print, opening a window, 入口()) are
//   not repeated: they give an empty stand-in value. Functions without effects outside their
//   arguments (string, table, math and bit, type, pairs, setmetatable...) run; require gives the
//   module the game already holds (a module not loaded yet is loaded for real).
// - Only when the top level ran to its end is anything applied: a function replaces the one of
//   the same name (a global, a field of the game's table of that name, a module table's field);
//   data the game already has stays; a global or string-keyed field it lacks is added; a list's
//   items (number keys) are never added. Tables keep their identity and their metatable.
// - A new function sees the game's globals, and each upvalue it shares by name with the old
//   function it replaces (or with another replaced function of the script) is joined to the
//   game's, so a top-level local holding state keeps its running value. Local helper functions
//   take their new bodies.
// - Afterwards every shadow and stand-in forwards to what it stands for, so a new function that
//   still holds one works on the game's values.
constexpr const char kRoutine[] = R"lua(
local next, ipairs, type, rawget, rawset, select, unpack, pcall, tostring =
    next, ipairs, type, rawget, rawset, select, unpack, pcall, tostring
local setmetatable, getmetatable, setfenv, getfenv = setmetatable, getmetatable, setfenv, getfenv
local rawgetmetatable, rawsetmetatable = debug.getmetatable, debug.setmetatable
local getupvalue, setupvalue, upvaluejoin = debug.getupvalue, debug.setupvalue, debug.upvaluejoin
local loaded, realRequire = package.loaded, require

local pure = {}
for _, f in ipairs({ assert, error, ipairs, next, pairs, pcall, rawequal, select, tonumber, tostring, type,
                     unpack, xpcall }) do
  pure[f] = true
end
for _, library in ipairs({ string, table, math, bit }) do
  for _, f in next, library do
    if type(f) == "function" then pure[f] = true end
  end
end
-- They move the game's own random sequence.
pure[math.random], pure[math.randomseed] = nil, nil

local function index(t, k) return t[k] end

return function(chunk, G, names, chunkArgument)
  local s = { recording = true, shadows = {}, original = {}, stubs = {}, real = {}, placeholders = {} }
  local wrap, placeholder

  local placeholderMeta = {
    __index = function(t, k)
      local p = placeholder()
      rawset(t, k, p)
      return p
    end,
    __call = function() return placeholder() end,
  }
  placeholder = function()
    local p = setmetatable({}, placeholderMeta)
    s.placeholders[p] = true
    return p
  end

  local function unwrapAll(...)
    local n = select("#", ...)
    local args = { ... }
    for i = 1, n do
      local o = s.original[args[i]]
      if o ~= nil then args[i] = o end
    end
    return unpack(args, 1, n)
  end

  local special = {
    [setmetatable] = function(t, mt)
      if s.original[t] ~= nil then return t end
      return setmetatable(t, mt)
    end,
    [getmetatable] = function(t)
      local o = s.original[t]
      if o ~= nil then return wrap(getmetatable(o)) end
      return getmetatable(t)
    end,
    [rawget] = function(t, k)
      if s.original[t] ~= nil then return t[k] end
      return rawget(t, k)
    end,
    [rawset] = rawset,
    [realRequire] = function(name)
      local module = loaded[name]
      if module == nil then module = realRequire(name) end
      return wrap(module)
    end,
  }
  for f, own in next, special do s.real[own] = f end

  local function shadowOf(v)
    local shadow = setmetatable({}, {
      __index = function(t, k)
        if not s.recording then return v[k] end
        local value
        if v == G then
          value = rawget(G, k)
          if value == nil and rawgetmetatable(G) ~= nil then
            local ok, found = pcall(index, G, k)
            if ok then value = found end
          end
        else
          value = v[k]
        end
        value = wrap(value)
        -- Kept, so that what the script writes into it is found when the changes are collected.
        if type(value) == "table" then rawset(t, k, value) end
        return value
      end,
      __newindex = function(t, k, value)
        if s.recording then rawset(t, k, value) else v[k] = value end
      end,
    })
    s.shadows[v], s.original[shadow] = shadow, v
    return shadow
  end

  wrap = function(v)
    local kind = type(v)
    if kind == "function" then
      if pure[v] then return v end
      local own = special[v]
      if own then return own end
      local stub = s.stubs[v]
      if not stub then
        stub = function(...)
          if s.recording then return placeholder() end
          return v(unwrapAll(...))
        end
        s.stubs[v], s.real[stub] = stub, v
      end
      return stub
    elseif kind == "table" or kind == "userdata" then
      if s.original[v] ~= nil or s.placeholders[v] then return v end
      return s.shadows[v] or shadowOf(v)
    end
    return v
  end

  local env = shadowOf(G)
  local function forwardOnly()
    s.recording = false
    for _, shadow in next, s.shadows do
      for k in next, shadow do rawset(shadow, k, nil) end
    end
  end

  setfenv(chunk, env)
  local ok, result = pcall(chunk, chunkArgument)
  if not ok then
    forwardOnly()
    return false, type(result) == "string" and result or tostring(result)
  end
  s.recording = false

  -- Collects every change first; the game sees none of them until all are known.
  local changes, count = {}, 0
  local merged, replaced, adopted = {}, {}, {}
  local adoptedList = {}

  local function isNew(f)
    return type(f) == "function" and getfenv(f) == env
  end
  local function resolve(v)
    if v == nil or s.placeholders[v] then return nil end
    local o = s.original[v]
    if o ~= nil then return o end
    o = s.real[v]
    if o ~= nil then return o end
    o = merged[v]
    if o ~= nil then return o end
    return v
  end
  local function install(f, old)
    if replaced[f] == nil then
      replaced[f] = type(old) == "function" and old or false
      count = count + 1
    end
  end
  local function adopt(t)
    if adopted[t] then return end
    adopted[t] = true
    adoptedList[#adoptedList + 1] = t
  end

  local mergeInto
  local function place(old, k, v)
    local current = rawget(old, k)
    if type(v) == "function" then
      v = resolve(v)
      if v ~= current then
        changes[#changes + 1] = { old, k, v }
        if isNew(v) then install(v, current) end
      end
    elseif type(v) == "table" then
      if s.original[v] ~= nil then
        if current == nil and type(k) ~= "number" then changes[#changes + 1] = { old, k, s.original[v] } end
      elseif type(current) == "table" then
        mergeInto(v, current)
      elseif current == nil and type(k) ~= "number" and not s.placeholders[v] then
        changes[#changes + 1] = { old, k, v }
        adopt(v)
      end
    elseif current == nil and type(k) ~= "number" then
      changes[#changes + 1] = { old, k, v }
    end
  end
  mergeInto = function(new, old)
    if merged[new] ~= nil or type(old) ~= "table" then return end
    merged[new] = old
    for k, v in next, new do
      k = type(k) == "table" and resolve(k) or k
      if k ~= nil then place(old, k, v) end
    end
  end

  -- The game's tables the script reached (the globals among them) and the module it returns.
  for original, shadow in next, s.shadows do mergeInto(shadow, original) end
  if type(result) == "table" and merged[result] == nil then
    for _, name in ipairs(names) do
      local module = rawget(loaded, name)
      if type(module) == "table" then
        mergeInto(result, module)
        break
      end
    end
  end
  -- New tables become the game's: what they hold stands for the game's values, not the recording's.
  local i = 1
  while adoptedList[i] do
    local t = adoptedList[i]
    i = i + 1
    for k, v in next, t do
      if isNew(v) then
        install(v, nil)
      elseif type(v) == "table" and s.original[v] == nil and not s.placeholders[v] and merged[v] == nil then
        adopt(v)
      end
      local r = resolve(v)
      if r ~= v then changes[#changes + 1] = { t, k, r } end
    end
    local mt = rawgetmetatable(t)
    if mt ~= nil then
      local r = resolve(mt)
      if r ~= mt then
        changes[#changes + 1] = { t, nil, r, true }
      elseif type(mt) == "table" then
        adopt(mt)
      end
    end
  end

  for _, c in ipairs(changes) do
    if c[4] then rawsetmetatable(c[1], c[3]) else rawset(c[1], c[2], c[3]) end
  end

  -- Upvalues of the old functions by name, for the new functions to share.
  local oldUpvalues = {}
  local function upvaluesOf(f)
    local byName = {}
    local n = 1
    while true do
      local name = getupvalue(f, n)
      if name == nil then break end
      if name ~= "" and byName[name] == nil then byName[name] = { f, n } end
      n = n + 1
    end
    return byName
  end
  for _, old in next, replaced do
    if old then
      for name, where in next, upvaluesOf(old) do
        if oldUpvalues[name] == nil then oldUpvalues[name] = where end
      end
    end
  end

  local fixed, scanned = {}, {}
  local fix
  local function scan(t)
    if scanned[t] or s.original[t] ~= nil or s.placeholders[t] or merged[t] ~= nil or adopted[t] then return end
    scanned[t] = true
    for _, v in next, t do
      if isNew(v) then fix(v, nil) elseif type(v) == "table" then scan(v) end
    end
  end
  fix = function(f, old)
    if fixed[f] then return end
    fixed[f] = true
    local own = type(old) == "function" and upvaluesOf(old) or {}
    setfenv(f, type(old) == "function" and getfenv(old) or G)
    local n = 1
    while true do
      local name, value = getupvalue(f, n)
      if name == nil then break end
      local shared = own[name] or oldUpvalues[name]
      if fixed[value] or isNew(value) then
        local oldValue
        if shared then
          local _, v = getupvalue(shared[1], shared[2])
          oldValue = v
        end
        fix(value, oldValue)
      elseif shared and pcall(upvaluejoin, f, n, shared[1], shared[2]) then
        -- Shares the game's value from now on.
      else
        local r = resolve(value)
        if r ~= value then
          setupvalue(f, n, r)
        elseif type(value) == "table" then
          scan(value)
        end
      end
      n = n + 1
    end
  end
  for f, old in next, replaced do fix(f, old) end

  forwardOnly()
  return true, count
end
)lua";

/// `path` as the project names it: relative to the game's folder, with forward slashes; as
/// given when it lies outside the folder. `folder` and `path` come back made absolute.
std::string projectName(std::string& folder, std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absoluteFolder = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), error).lexically_normal();
    const fs::path absolutePath = fs::absolute(fs::path(path), error).lexically_normal();
    if (error) return path;
    std::string shownFolder = absoluteFolder.generic_string();
    while (shownFolder.size() > 1 && shownFolder.ends_with('/')) shownFolder.pop_back();
    folder = shownFolder;
    const std::string shownPath = absolutePath.generic_string();
    const std::string given = path;
    path = shownPath;
    if (shownPath.starts_with(shownFolder + "/")) return shownPath.substr(shownFolder.size() + 1);
    return given;
}

/// Sends the string at the top of the stack (an error) to the output as a debug line.
void reportError(lua_State* L) {
    rewriteErrorMessage(L, errorLanguage(L));
    const char* message = lua_tostring(L, -1);
    output::write(L, message ? message : "(error)", KEL_OUTPUT_DEBUG);
}

}  // namespace

void open(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRoutineKey));
    if (luaL_loadbuffer(L, kRoutine, sizeof kRoutine - 1, "=reload") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        // Without its routine a reload reports that it cannot run; the game itself is not affected.
        lua_pop(L, 2);
        return;
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int reloadScript(lua_State* L, const char* path) {
    if (!L) return -1;
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 8)) return -1;
    std::string file = path ? path : "";
    int status = loadDialectFile(L, file.c_str());
    if (status != 0) {
        reportError(L);
        lua_settop(L, top);
        return status;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, kGameFolderKey);
    std::string folder = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    std::string absolute = file;
    const std::string name = projectName(folder, absolute);
    const std::vector<std::string> names = qmr::requireNamesOf(folder, absolute);

    lua_pushlightuserdata(L, const_cast<char*>(&kRoutineKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        output::write(L, "无法更新 " + name + "：引擎的更新功能未能准备好", KEL_OUTPUT_DEBUG);
        lua_settop(L, top);
        return -1;
    }
    lua_insert(L, -2);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        lua_pushstring(L, names[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    // The argument require gives a module's chunk: the name it was asked by.
    lua_pushstring(L, names.front().c_str());
    status = lua_pcall(L, 4, 2, 0);
    if (status == 0 && !lua_toboolean(L, -2)) status = LUA_ERRRUN;
    if (status != 0) {
        reportError(L);
    } else {
        const auto count = lua_tointeger(L, -1);
        output::write(L, "已更新 " + name + "（" + std::to_string(count) + " 个函数）", KEL_OUTPUT_DEBUG);
    }
    lua_settop(L, top);
    return status;
}

}  // namespace kel::reload
