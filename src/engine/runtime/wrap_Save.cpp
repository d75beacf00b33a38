// kel.save: a game's saves and text files in its own folder under the user's data folder,
// and reading the game's own files.
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "lua/GameIdentity.h"
#include "runtime/Binding.h"
#include "runtime/SaveStore.h"
#include "shared/Files.h"

namespace kel {

namespace {

/// What a save's file name adds to the save's name.
constexpr std::string_view kSaveSuffix = ".sav";

/// The registry's text under `key`, or `fallback`.
std::string registryText(lua_State* L, const char* key, const char* fallback) {
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    // Any non-string registry value, nil included, gives the fallback; the pop restores the stack
    // whichever way it went.
    std::string text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : fallback;
    lua_pop(L, 1);
    return text;
}

/// The game's save folder (see saveFolderOf), without a trailing "/".
std::string saveFolder(lua_State* L) {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the password database; when that lookup fails too,
    // saveFolderOf gets a null home.
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    return saveFolderOf(registryText(L, kGameNameKey, ""), std::getenv("XDG_DATA_HOME"), home);
}

/// The save folder, made when it is missing; false with the reason when it cannot be.
bool makeSaveFolder(const std::string& folder, std::string* reason) {
    // createFolders reports 0 on success and otherwise an error code that systemErrorText turns
    // into words.
    const int failure = qmr::createFolders(folder);
    if (failure == 0) return true;
    *reason = "无法创建存档目录 " + folder + "：" + qmr::systemErrorText(failure);
    return false;
}

/// The name at `index`, checked as a name in the save folder.
std::string checkedName(const Args& args, int index, const char* parameter) {
    std::size_t length = 0;
    const char* text = args.text(index, parameter, &length);
    const std::string name(text, length);
    // refuse raises a Lua error, so the name returned has always passed saveNameProblem.
    if (const std::string problem = saveNameProblem(name); !problem.empty()) args.refuse(index, parameter, problem);
    return name;
}

/// Lua values into a save's value: refuses what a save cannot hold, naming where it is.
class SaveReader {
public:
    explicit SaveReader(lua_State* L) : L_(L) {}

    SaveValue take(int index, const std::string& path, int depth) {
        // Numbers, booleans and strings become leaves; tables recurse one level deeper; every
        // other type, nil included, throws with the path that reached it.
        switch (lua_type(L_, index)) {
        case LUA_TNUMBER: return SaveValue::ofNumber(lua_tonumber(L_, index));
        case LUA_TBOOLEAN: return SaveValue::ofFlag(lua_toboolean(L_, index) != 0);
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L_, index, &length);
            return SaveValue::ofText(std::string(text, length));
        }
        case LUA_TTABLE: return takeTable(index, path, depth + 1);
        default:
            throw std::runtime_error(path + " 是" + kindName(lua_type(L_, index)) +
                                     "，不能存档（只能存数值、文本、真假和由它们组成的表）");
        }
    }

private:
    SaveValue takeTable(int index, const std::string& path, int depth) {
        // lua_pushnil and lua_next push onto the stack, so a relative index would drift; with the
        // table at -1 and 5 values on the stack it becomes 5.
        if (index < 0) index = lua_gettop(L_) + index + 1;
        const void* table = lua_topointer(L_, index);
        // open_ holds only the tables enclosing this one, so t.a = t is refused as a cycle while
        // one table reached through two sibling keys is read twice.
        for (const auto& [open, openPath] : open_)
            if (open == table) throw std::runtime_error(path + " 就是 " + openPath + " 本身（循环引用），不能存档");
        if (depth > kSaveMaxDepth)
            throw std::runtime_error(path + " 处的表嵌套超过 " + std::to_string(kSaveMaxDepth) + " 层，不能存档");
        // Each level pushes a key and a value and may recurse, so room is checked before anything
        // is pushed.
        if (!lua_checkstack(L_, 4)) throw std::runtime_error("表嵌套太深，不能存档");
        open_.emplace_back(table, path);
        SaveValue value;
        value.kind = SaveValue::Kind::Table;
        lua_pushnil(L_);
        // lua_next pops the key and pushes the next key and value; only the value is popped at the
        // end of each pass so the key stays for the next call.
        while (lua_next(L_, index)) {
            const int keyType = lua_type(L_, -2);
            if (keyType != LUA_TNUMBER && keyType != LUA_TSTRING && keyType != LUA_TBOOLEAN) {
                // Key and value are popped before throwing so the stack holds no leftovers from
                // this table.
                lua_pop(L_, 2);
                throw std::runtime_error(path + " 有一个键是" + kindName(keyType) + "，键只能是数值、文本或真假");
            }
            // Paths grow from the root name: "值" with key name gives "值.name", with key 3 "值[3]".
            const std::string entryPath = path + keyText(-2);
            // Keys are numbers, strings or booleans here, so take never recurses on them.
            SaveValue key = take(-2, entryPath, depth);
            SaveValue entry = take(-1, entryPath, depth);
            value.entries.push_back({std::move(key), std::move(entry)});
            lua_pop(L_, 1);
        }
        open_.pop_back();
        return value;
    }

    /// How the key at `index` extends a path: ".名字", "[3]", "[\"a b\"]", "[true]".
    std::string keyText(int index) const {
        // Booleans and numbers are handled first so lua_tolstring only ever sees a string key;
        // converting a number key in place would upset lua_next.
        if (lua_type(L_, index) == LUA_TBOOLEAN) return lua_toboolean(L_, index) ? "[真]" : "[假]";
        if (lua_type(L_, index) == LUA_TNUMBER) return "[" + numberText(lua_tonumber(L_, index)) + "]";
        std::size_t length = 0;
        const char* text = lua_tolstring(L_, index, &length);
        const std::string_view key(text, length);
        // Plain means non-empty, not starting with a digit, and made of ASCII letters, digits,
        // underscore or bytes of 0x80 and up, so UTF-8 names such as Chinese ones print with a
        // dot.
        const bool plain = !key.empty() && !(key.front() >= '0' && key.front() <= '9') &&
                           std::all_of(key.begin(), key.end(), [](char c) {
                               return static_cast<unsigned char>(c) >= 0x80 || c == '_' || (c >= '0' && c <= '9') ||
                                      (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                           });
        if (plain) return "." + std::string(key);
        // Other keys are quoted and cut to their first 60 bytes, with an ellipsis when longer.
        return "[\"" + std::string(key.substr(0, 60)) + (key.size() > 60 ? "…" : "") + "\"]";
    }

    static std::string kindName(int type) {
        switch (type) {
        case LUA_TFUNCTION: return "函数";
        case LUA_TUSERDATA:
        case LUA_TLIGHTUSERDATA: return "引擎对象（用户数据）";
        case LUA_TTHREAD: return "协程";
        case LUA_TNIL: return "空";
        case LUA_TTABLE: return "表";
        // Types with no name above get Lua's own type name.
        default: return lua_typename(nullptr, type);
        }
    }

    lua_State* L_;
    std::vector<std::pair<const void*, std::string>> open_;  // the tables being read, outermost first
};

/// Pushes `value` as a Lua value.
void pushValue(lua_State* L, const SaveValue& value) {
    switch (value.kind) {
    case SaveValue::Kind::Number: lua_pushnumber(L, value.number); return;
    case SaveValue::Kind::Text: lua_pushlstring(L, value.text.data(), value.text.size()); return;
    case SaveValue::Kind::Flag: lua_pushboolean(L, value.flag ? 1 : 0); return;
    case SaveValue::Kind::Table: break;
    }
    // Nested tables recurse through pushValue, so stack room is checked at each level and a Lua
    // error is raised when it runs out.
    if (!lua_checkstack(L, 4)) luaL_error(L, "存档的表嵌套太深");
    // The size hint is capped at 2^20 so a save listing huge numbers of entries does not
    // preallocate that much up front.
    lua_createtable(L, 0, static_cast<int>(std::min<std::size_t>(value.entries.size(), 1 << 20)));
    for (const SaveEntry& entry : value.entries) {
        pushValue(L, entry.key);
        pushValue(L, entry.value);
        // The fresh table has no metatable, so lua_rawset just stores the key and value pushed
        // above it.
        lua_rawset(L, -3);
    }
}

int w_write(lua_State* L) {
    const Args args(L, "存档.写");
    const std::string name = checkedName(args, 1, "名称");
    // lua_isnoneornil catches a missing argument too, giving a refusal tied to the parameter
    // rather than the reader's path message.
    if (lua_isnoneornil(L, 2)) args.refuse(2, "值", "应为数值、文本、真假或表，实际是 nil");
    std::string text, refusal;
    try {
        SaveReader reader(L);
        text = saveText(reader.take(2, "值", 0));
    } catch (const std::exception& error) {
        // The reader's message is kept and raised only after the try block has ended.
        refusal = std::string("存档.写: ") + error.what();
    }
    if (!refusal.empty()) raiseAtGame(L, refusal);
    const std::string folder = saveFolder(L);
    std::string reason;
    // Failures to make the folder or write the file come back as false and a reason, not as Lua
    // errors; only unsavable values raise.
    if (!makeSaveFolder(folder, &reason)) return pushOutcome(L, false, reason);
    // A save named slot1 lives at <folder>/slot1.sav.
    const std::string path = folder + "/" + name + std::string(kSaveSuffix);
    if (!qmr::writeFileAtomic(path, text, &reason)) return pushOutcome(L, false, "无法写入存档 " + path + "：" + reason);
    return pushOutcome(L, true, "");
}

/// true and the value; false when there is no such save; false and the reason when it cannot be read.
int w_read(lua_State* L) {
    const Args args(L, "存档.读");
    const std::string name = checkedName(args, 1, "名称");
    const std::string path = saveFolder(L) + "/" + name + std::string(kSaveSuffix);
    std::optional<SaveValue> value;
    std::string reason;
    // A missing save returns a lone false, so callers can tell it from a broken one, which also
    // carries a reason.
    if (!qmr::pathExists(path)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // Either failure fills reason, the unreadable file or the parse complaint, and leaves value
    // empty for the check below.
    if (const auto text = qmr::readFileBytes(path, &reason); !text)
        reason = "存档 " + path + " 无法读取：" + reason;
    else if (!(value = parseSave(*text, &reason)))
        reason = "存档 " + path + " 已损坏（" + reason + "）";
    if (!value) {
        lua_pushboolean(L, 0);
        lua_pushlstring(L, reason.data(), reason.size());
        return 2;
    }
    lua_pushboolean(L, 1);
    pushValue(L, *value);
    return 2;
}

/// true when the save was removed, false when there was none, false and the reason when it stays.
int w_remove(lua_State* L) {
    const Args args(L, "存档.删除");
    const std::string path = saveFolder(L) + "/" + checkedName(args, 1, "名称") + std::string(kSaveSuffix);
    // errno is read straight after unlink, before any other call can change it.
    const bool removed = ::unlink(path.c_str()) == 0;
    // ENOENT means there was no save: false with no reason.
    if (removed || errno == ENOENT) {
        lua_pushboolean(L, removed ? 1 : 0);
        return 1;
    }
    return pushOutcome(L, false, "无法删除存档 " + path + "：" + qmr::systemErrorText(errno));
}

int w_list(lua_State* L) {
    std::vector<std::string> names;
    // A folder that cannot be opened, such as one never created, yields an empty list.
    if (DIR* folder = ::opendir(saveFolder(L).c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view file = entry->d_name;
            if (!file.ends_with(kSaveSuffix)) continue;
            const std::string name(file.substr(0, file.size() - kSaveSuffix.size()));
            // "slot1.sav" is listed as "slot1"; stems that saveNameProblem rejects are skipped,
            // since read and remove would refuse them anyway.
            if (saveNameProblem(name).empty()) names.push_back(name);
        }
        ::closedir(folder);
    }
    // Sorting by bytes gives the same order whatever order readdir returns.
    std::sort(names.begin(), names.end());
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        lua_pushlstring(L, names[i].data(), names[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int w_folder(lua_State* L) {
    const std::string folder = saveFolder(L);
    std::string reason;
    lua_pushlstring(L, folder.data(), folder.size());
    // The folder path is always returned; the reason is added as a second value only when the
    // folder cannot be made.
    if (makeSaveFolder(folder, &reason)) return 1;
    lua_pushlstring(L, reason.data(), reason.size());
    return 2;
}

/// The text of the file at `path`, or nil and the reason.
int pushFileText(lua_State* L, const std::string& path) {
    std::string reason;
    const auto text = qmr::readFileBytes(path, &reason);
    if (!text) {
        lua_pushnil(L);
        lua_pushstring(L, ("无法读取 " + path + "：" + reason).c_str());
        return 2;
    }
    lua_pushlstring(L, text->data(), text->size());
    return 1;
}

int w_readText(lua_State* L) {
    const Args args(L, "文件.读文本");
    const std::string name = checkedName(args, 1, "名称");
    // No suffix is added, and the same name check keeps the file inside the save folder.
    return pushFileText(L, saveFolder(L) + "/" + name);
}

int w_writeText(lua_State* L) {
    const Args args(L, "文件.写文本");
    const std::string name = checkedName(args, 1, "名称");
    std::size_t length = 0;
    const char* text = args.text(2, "文本", &length);
    const std::string folder = saveFolder(L);
    std::string reason;
    if (!makeSaveFolder(folder, &reason)) return pushOutcome(L, false, reason);
    const std::string path = folder + "/" + name;
    // The length from Lua travels with the text, so embedded zero bytes are written too.
    if (!qmr::writeFileAtomic(path, std::string_view(text, length), &reason))
        return pushOutcome(L, false, "无法写入 " + path + "：" + reason);
    return pushOutcome(L, true, "");
}

int w_exists(lua_State* L) {
    const Args args(L, "文件.存在");
    const std::string name = checkedName(args, 1, "名称");
    // Folders and other non-regular entries with the name count as absent.
    lua_pushboolean(L, qmr::isRegularFile(saveFolder(L) + "/" + name) ? 1 : 0);
    return 1;
}

int w_readResource(lua_State* L) {
    const Args args(L, "文件.读资源");
    std::size_t length = 0;
    const char* text = args.text(1, "相对路径", &length);
    const std::string path(text, length);
    // The relative path is checked before being joined to the game folder, which is "." when the
    // registry holds no folder.
    if (const std::string problem = resourcePathProblem(path); !problem.empty()) args.refuse(1, "相对路径", problem);
    return pushFileText(L, registryText(L, kGameFolderKey, ".") + "/" + path);
}

}  // namespace

void openSave(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"write", w_write},         {"read", w_read},           {"remove", w_remove},
        {"list", w_list},           {"folder", w_folder},       {"readText", w_readText},
        {"writeText", w_writeText}, {"exists", w_exists},       {"readResource", w_readResource},
        {nullptr, nullptr},
    };
    // No upvalue count is given, since none of these functions uses a metatable.
    registerFunctions(L, runtime, functions);
    lua_setfield(L, -2, "save");
}

}  // namespace kel
