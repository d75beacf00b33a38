// The debugger of a running game.
#include "lua/Debugger.h"

#include <lua.hpp>
#include <luajit.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "dialect/ErrorMessages.h"
#include "lua/DialectLoaders.h"
#include "lua/FrameBeat.h"
#include "lua/GameIdentity.h"
#include "lua/GamePlace.h"
#include "lua/Watch.h"
#include "output/Output.h"
#include "shared/DialectScanner.h"
#include "shared/OutputLine.h"

namespace kel::debugger {
namespace {

/// Entries of a table listed at once; the rest after the "更多…" marker.
constexpr int kPage = 200;
/// Bytes of a string shown in a value's text.
constexpr std::size_t kShownBytes = 80;
/// The name of the chunks a client's code is loaded as.
constexpr const char* kEvaluationChunk = "=调试";

/// The environment of code evaluated in a frame (plain Lua): the frame's variables by name
/// (`names` says which there are, since nil cannot be kept in `vars`), then the globals `G`;
/// assignments to a variable are noted in `dirty` to be written back.
constexpr const char* kScopeMaker = R"(local names, vars, dirty, G = ...
return setmetatable({}, {
  __index = function(_, k) if names[k] then return vars[k] end return G[k] end,
  __newindex = function(_, k, v) if names[k] then vars[k] = v dirty[k] = true else G[k] = v end end })
)";

struct Breakpoint {
    bool enabled = true;
    int hitCount = 0;
    std::string condition;
    int hits = 0;
    bool conditionReported = false;
};

enum class Mode { Run, StepOver, StepInto, StepOut };

void hook(lua_State* L, lua_Debug* ar);
void serveNow(void* debugger);
int enterCall(lua_State* L);

/// The global table of the project scripts' controls: kControls[id] = {on, enter}.
constexpr const char* kControls = "__kel_debug";
/// The local of a debugged project script that holds its control.
constexpr const char* kControl = "__kel_debug_control";

/// True for the name of the debugger's own local in a project script.
bool isControl(const char* name) { return std::strcmp(name, kControl) == 0; }

/// `lua` with a check at its start and at the start of each function's body: while the
/// script's control is on, the debugger hears that the function started. Nothing is put on a
/// line of its own, so every line keeps its number. The first ")" after the word "function"
/// closes its parameters: the body starts right after it.
std::string addEntryChecks(const std::string& lua, int id) {
    const std::string check = std::string(" if ") + kControl + "[1] then " + kControl + "[2]() end ";
    std::string out = std::string("local ") + kControl + "=" + kControls + "[" + std::to_string(id) + "]" + check;
    out.reserve(lua.size() * 11 / 10 + out.size());
    qmr::DialectScanner scanner(lua);
    qmr::Token token{};
    std::size_t copied = 0;
    bool afterFunction = false;
    while (scanner.next(token)) {
        const std::string_view text(lua.data() + token.begin, token.end - token.begin);
        if (token.kind == qmr::TokenKind::Name && text == "function") {
            afterFunction = true;
        } else if (afterFunction && token.kind == qmr::TokenKind::Operator && text == ")") {
            out.append(lua, copied, token.end - copied);
            out += check;
            copied = token.end;
            afterFunction = false;
        }
    }
    out.append(lua, copied, std::string::npos);
    return out;
}

/// A frame's variable found for an evaluation: a local (its index) or an upvalue.
struct FrameVariable {
    bool local;
    int index;
};

class Debugger {
public:
    Debugger(lua_State* L, Kel_Stopped stopped, Kel_Serve serve, void* userdata)
        : state_(L), stopped_(stopped), serve_(serve), userdata_(userdata) {}

    lua_State* state() const { return state_; }

    void begin() {
        lua_State* L = state_;
        makeControls();
        lua_pushnil(L);
        while (lua_next(L, LUA_GLOBALSINDEX)) {
            if (lua_type(L, -2) == LUA_TSTRING) baseGlobals_.insert(lua_tostring(L, -2));
            lua_pop(L, 1);
        }
        lua_getfield(L, LUA_REGISTRYINDEX, kGameFolderKey);
        if (const char* folder = lua_tostring(L, -1)) {
            folder_ = folder;
            while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
        }
        lua_pop(L, 1);
        lua_newtable(L);
        chunksRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_newtable(L);
        refsRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
        if (luaL_loadstring(L, kScopeMaker) == 0) scopeMakerRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
        else lua_pop(L, 1);

        lua_getfield(L, LUA_REGISTRYINDEX, kFrameBeatKey);
        beat_ = static_cast<FrameBeat*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (beat_) {
            beat_->serveData = this;
            beat_->serve = serveNow;
        }
    }

    /// The global table of the scripts' controls, made before the snapshot of the engine's
    /// globals: the game's scripts reach it, the lists of globals leave it out.
    void makeControls() {
        lua_newtable(state_);
        lua_pushvalue(state_, -1);
        controlsRef_ = luaL_ref(state_, LUA_REGISTRYINDEX);
        lua_setglobal(state_, kControls);
    }

    /// The Lua text of project script `chunkname` made to call the debugger when one of its
    /// functions starts while its control is on (see addEntryChecks); other chunks unchanged.
    std::string instrument(lua_State* L, const char* chunkname, std::string lua) {
        if (!chunkname || *chunkname != '@' || isLibraryChunk(L, chunkname)) return lua;
        const std::string path = relativePath(chunkname);
        int& id = controlIds_[path];
        if (id == 0) {
            id = static_cast<int>(controlIds_.size());
            lua_rawgeti(L, LUA_REGISTRYINDEX, controlsRef_);
            lua_createtable(L, 2, 0);
            lua_pushboolean(L, hasEnabledBreakpoint(path));
            lua_rawseti(L, -2, 1);
            lua_pushcfunction(L, enterCall);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, id);
            lua_pop(L, 1);
        }
        return addEntryChecks(lua, id);
    }

    /// A function of a script with a breakpoint starts (level 1 of L): its lines are watched until it returns.
    void entered(lua_State* L) {
        if (busy_) return;
        entered_.push_back(depth(L) - 1);
        updateHook();
    }

    void end() {
        if (beat_) {
            beat_->serve = nullptr;
            beat_->serveData = nullptr;
        }
        if (lua_gethook(state_) == hook) lua_sethook(state_, nullptr, 0, 0);
        for (int ref : {chunksRef_, refsRef_, scopeMakerRef_, controlsRef_}) luaL_unref(state_, LUA_REGISTRYINDEX, ref);
    }

    // ---- breakpoints ----

    void setBreakpoint(lua_State* L, const std::string& path, int line, bool enabled, int hitCount,
                       const std::string& condition) {
        if (line < 1) return;
        Breakpoint& b = breakpoints_[path][line];
        b = Breakpoint{enabled, std::max(0, hitCount), condition};
        if (static_cast<std::size_t>(line) >= lines_.size()) lines_.resize(line + 1, 0);
        recountLines();
        interpret(L, path);
        setControl(path, true);
        updateHook();
    }

    void removeBreakpoints(const char* path, int line) {
        for (const auto& [file, lines] : breakpoints_)
            if (!path || file == path) setControl(file, false);
        if (!path) breakpoints_.clear();
        else if (line <= 0) breakpoints_.erase(path);
        else if (auto file = breakpoints_.find(path); file != breakpoints_.end()) {
            file->second.erase(line);
            if (file->second.empty()) breakpoints_.erase(file);
        }
        if (path && breakpoints_.count(path)) setControl(path, true);
        recountLines();
        updateHook();
    }

    /// A loaded chunk: kept by name, run interpreted when its script holds a breakpoint.
    void loaded(lua_State* L, const char* chunkname) {
        if (!chunkname || *chunkname != '@' || isLibraryChunk(L, chunkname)) return;
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunksRef_);
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, chunkname);
        lua_pop(L, 1);
        const std::string path = relativePath(chunkname);
        if (breakpoints_.count(path)) {
            luaJIT_setmode(L, -1, LUAJIT_MODE_ALLFUNC | LUAJIT_MODE_OFF);
            interpreted_.insert(path);
        }
    }

    // ---- running on and stopping ----

    void pause() {
        pauseAsked_.store(true);
        lua_sethook(state_, hook, LUA_MASKLINE, 0);
        watch::kick(state_);
    }

    void askServe() {
        if (beat_) beat_->serveDue.store(true);
    }

    void serveFrame() {
        if (busy_ || !serve_) return;
        busy_ = true;
        serve_(userdata_, state_);
        busy_ = false;
    }

    void onHook(lua_State* L, lua_Debug* ar) {
        if (busy_) return;
        if (ar->event == LUA_HOOKRET) {
            onReturn(L);
            return;
        }
        if (ar->event != LUA_HOOKLINE) return;
        int now = -1;
        if (!entered_.empty()) {
            // A function left by an error or a yield tells no return.
            now = depth(L);
            const std::size_t before = entered_.size();
            while (!entered_.empty() && entered_.back() > now) entered_.pop_back();
            if (entered_.size() != before) updateHook();
        }
        const bool pausing = pauseAsked_.load(std::memory_order_relaxed);
        const int line = ar->currentline;
        const bool lineHasBreakpoint = line > 0 && static_cast<std::size_t>(line) < lines_.size() && lines_[line];
        if (mode_ == Mode::Run && !pausing && !lineHasBreakpoint && !watch_.on) return;
        if (watch_.on && (now < 0 ? (now = depth(L)) : now) > watch_.depth) watch_.calleeRan = true;
        if (!lua_getinfo(L, "S", ar) || std::strcmp(ar->what, "C") == 0 || ar->source[0] != '@' ||
            isLibraryFrame(L, *ar))
            return;
        // The header line of a function spread over lines holds only the debugger's entry check.
        if (line == ar->linedefined && ar->lastlinedefined > ar->linedefined && std::strcmp(ar->what, "Lua") == 0)
            return;
        const std::string path = relativePath(ar->source);
        if (pausing) {
            pauseAsked_.store(false);
            stopAt(L, KEL_STOP_PAUSE, 0, path, line, "");
            return;
        }
        if (now < 0) now = depth(L);
        if (watch_.on && now == watch_.depth) {
            // LuaJIT tells a line again when a call made on it returns: that is no new visit.
            // (The call's own return is not always told: a tail call to C leaves no frame.)
            const bool again = watch_.calleeRan && line == watch_.line;
            watch_.calleeRan = false;
            watch_.line = line;
            if (again) return;
            if (mode_ == Mode::Run) {
                watch_.on = false;
                updateHook();
            }
        }
        if (lineHasBreakpoint && hasBreakpoint(path, line)) {
            watch_ = {true, now, line, false};
            updateHook();
            if (breakpointHolds(L, path, line)) {
                stopAt(L, KEL_STOP_BREAKPOINT, 0, path, line, "");
                return;
            }
        }
        if (mode_ == Mode::Run) return;
        const bool due = mode_ == Mode::StepInto || (mode_ == Mode::StepOver && now <= stepDepth_) ||
                         (mode_ == Mode::StepOut && (now < stepDepth_ || (returned_ && now <= stepDepth_)));
        if (due) stopAt(L, KEL_STOP_STEP, 0, path, line, "");
    }

    /// A function returns: a call made on the watched line is done, or the watched frame ends.
    void onReturn(lua_State* L) {
        if (watch_.on || !entered_.empty()) {
            const int now = depth(L);
            if (!entered_.empty() && entered_.back() == now) {
                entered_.pop_back();
                if (entered_.empty()) updateHook();
            }
        }
        if (!watch_.on) return;
        const int now = depth(L);
        if (now == watch_.depth + 1) watch_.calleeRan = true;
        if (now != watch_.depth) return;
        if (mode_ == Mode::StepOut) returned_ = true;
        if (mode_ == Mode::Run) {
            watch_.on = false;
            updateHook();
        } else {
            // The next function at this depth starts afresh.
            watch_.line = 0;
            watch_.calleeRan = false;
        }
    }

    void atError(lua_State* L, const std::string& message) {
        if (busy_) return;
        const int level = gameLevel(L, 1);
        lua_Debug frame{};
        if (level < 0 || !lua_getstack(L, level, &frame) || !lua_getinfo(L, "Sl", &frame) || frame.source[0] != '@')
            return;
        stopAt(L, KEL_STOP_ERROR, level, relativePath(frame.source), frame.currentline, message);
        // The error is reported and the game ends: nothing more to step through.
        mode_ = Mode::Run;
        updateHook();
    }

    // ---- inspection ----

    int frames(Kel_Frame frame, void* userdata) {
        if (!stopL_) return 0;
        for (std::size_t i = 0; i < levels_.size(); ++i) {
            lua_Debug ar{};
            if (!lua_getstack(stopL_, levels_[i], &ar) || !lua_getinfo(stopL_, "Slnf", &ar)) continue;
            std::string name = globalName(stopL_);
            lua_pop(stopL_, 1);
            if (name.empty()) name = ar.name ? ar.name : (std::strcmp(ar.what, "main") == 0 ? "主程序" : "?");
            frame(userdata, static_cast<int>(i), relativePath(ar.source).c_str(), ar.currentline, name.c_str());
        }
        return static_cast<int>(levels_.size());
    }

    int variables(lua_State* L, int scope, int frame, int ref, int offset, Kel_Variable variable, void* userdata) {
        busy_ = true;
        const int result = listVariables(L, scope, frame, ref, std::max(0, offset), variable, userdata);
        busy_ = false;
        return result;
    }

    int evaluate(lua_State* L, int frame, const char* code, Kel_Text result, void* userdata) {
        std::string text;
        busy_ = true;
        lua_State* on = stopL_ ? stopL_ : L;
        int level = -1;
        if (frame >= 0) {
            if (!stopL_ || frame >= static_cast<int>(levels_.size())) {
                busy_ = false;
                const std::string message = "没有第 " + std::to_string(frame) + " 层调用（游戏没有停在断点处）";
                result(userdata, message.data(), message.size());
                return 1;
            }
            level = levels_[frame];
        }
        const bool ok = run(on, level, code ? code : "", false, text);
        busy_ = false;
        result(userdata, text.data(), text.size());
        return ok ? 0 : 1;
    }

private:
    /// Stops the game at `path`:`line` (the frame at `level` of `L`), until the client says how it runs on.
    void stopAt(lua_State* L, int reason, int level, const std::string& path, int line, const std::string& message) {
        busy_ = true;
        stopL_ = L;
        levels_.clear();
        for (int l = level; (l = gameLevel(L, l)) >= 0; ++l) levels_.push_back(l);
        if (beat_) beat_->held.store(true);
        const int how = stopped_ ? stopped_(userdata_, L, reason, path.c_str(), line, message.c_str()) : KEL_DEBUG_CONTINUE;
        if (beat_) beat_->held.store(false);
        // References are good while the game stands.
        lua_newtable(L);
        lua_rawseti(L, LUA_REGISTRYINDEX, refsRef_);
        nextRef_ = 1;
        stopL_ = nullptr;
        levels_.clear();
        mode_ = how == KEL_DEBUG_STEP_OVER ? Mode::StepOver
                : how == KEL_DEBUG_STEP_INTO ? Mode::StepInto
                : how == KEL_DEBUG_STEP_OUT  ? Mode::StepOut
                                             : Mode::Run;
        stepDepth_ = depth(L) - level;
        if (mode_ != Mode::Run) watch_ = {true, stepDepth_, line, false};
        returned_ = false;
        updateHook();
        busy_ = false;
    }

    bool hasEnabledBreakpoint(const std::string& path) const {
        const auto file = breakpoints_.find(path);
        if (file == breakpoints_.end()) return false;
        for (const auto& [line, b] : file->second)
            if (b.enabled) return true;
        return false;
    }

    bool hasBreakpoint(const std::string& path, int line) const {
        const auto file = breakpoints_.find(path);
        return file != breakpoints_.end() && file->second.count(line);
    }

    /// Counts the hit of an enabled breakpoint at path:line; true when the game stops there.
    bool breakpointHolds(lua_State* L, const std::string& path, int line) {
        const auto file = breakpoints_.find(path);
        if (file == breakpoints_.end()) return false;
        const auto found = file->second.find(line);
        if (found == file->second.end() || !found->second.enabled) return false;
        Breakpoint& b = found->second;
        if (!b.condition.empty()) {
            std::string text;
            busy_ = true;
            const bool ok = run(L, 0, b.condition, true, text);
            busy_ = false;
            if (!ok) {
                if (!b.conditionReported) {
                    b.conditionReported = true;
                    output::write(L, path + ":" + std::to_string(line) + " 的断点条件出错（当作不成立）：" + text,
                                  qmr::kOutputDebug);
                }
                return false;
            }
            if (!lastTruth_) return false;
        }
        return ++b.hits >= b.hitCount;
    }

    /// The hook the debugger needs now: lines (and returns) while a function of a script with a
    /// breakpoint runs, a step runs, a pause is due or a breakpoint's line is watched; none
    /// else, so that LuaJIT compiles the rest (it records no trace while any hook is set).
    /// JIT off while stepping.
    void updateHook() {
        const bool stepping = mode_ != Mode::Run || pauseAsked_.load();
        if (stepping != jitOff_) {
            // A step goes line by line through every script: compiled code would skip lines.
            luaJIT_setmode(state_, 0, LUAJIT_MODE_ENGINE | (stepping ? LUAJIT_MODE_OFF : LUAJIT_MODE_ON));
            if (stepping) luaJIT_setmode(state_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
            jitOff_ = stepping;
        }
        if (stepping || watch_.on || !entered_.empty())
            lua_sethook(state_, hook, LUA_MASKLINE | LUA_MASKRET, 0);
        else if (lua_gethook(state_) == hook)
            lua_sethook(state_, nullptr, 0, 0);
    }

    /// Turns the entry checks of script `path` on or off (on only while it has an enabled breakpoint).
    void setControl(const std::string& path, bool on) {
        const auto id = controlIds_.find(path);
        if (id == controlIds_.end()) return;
        on = on && hasEnabledBreakpoint(path);
        lua_rawgeti(state_, LUA_REGISTRYINDEX, controlsRef_);
        lua_rawgeti(state_, -1, id->second);
        if (lua_istable(state_, -1)) {
            lua_pushboolean(state_, on);
            lua_rawseti(state_, -2, 1);
        }
        lua_pop(state_, 2);
    }

    void recountLines() {
        std::fill(lines_.begin(), lines_.end(), 0);
        for (const auto& [path, lines] : breakpoints_)
            for (const auto& [line, b] : lines)
                if (b.enabled && static_cast<std::size_t>(line) < lines_.size()) lines_[line] = 1;
    }

    /// Makes the functions of the loaded script `path` run interpreted, so their lines reach the
    /// hook; the traces that start in them go. A trace that took one of them in (inlined into a
    /// caller) keeps its entry check, which leaves the trace once the script's control is on.
    void interpret(lua_State* L, const std::string& path) {
        if (interpreted_.count(path)) return;
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunksRef_);
        lua_getfield(L, -1, ("@" + (folder_.empty() ? path : folder_ + "/" + path)).c_str());
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_getfield(L, -1, ("@" + path).c_str());
        }
        if (lua_isfunction(L, -1)) {
            luaJIT_setmode(L, -1, LUAJIT_MODE_ALLFUNC | LUAJIT_MODE_OFF);
            interpreted_.insert(path);
        }
        lua_pop(L, 2);
    }

    bool isLibraryChunk(lua_State* L, const char* chunkname) {
        lua_getfield(L, LUA_REGISTRYINDEX, kLibraryChunks);
        bool library = false;
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, chunkname);
            library = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return library;
    }

    /// The script path of a chunk name, relative to the project folder when it lies below it.
    std::string relativePath(const char* source) const {
        std::string path = source && *source == '@' ? source + 1 : (source ? source : "");
        if (!folder_.empty() && path.size() > folder_.size() + 1 && path.compare(0, folder_.size(), folder_) == 0 &&
            path[folder_.size()] == '/')
            path.erase(0, folder_.size() + 1);
        while (path.starts_with("./")) path.erase(0, 2);
        return path;
    }

    static int absolute(lua_State* L, int index) {
        return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    }

    static int depth(lua_State* L) {
        lua_Debug ar{};
        int level = 0;
        while (lua_getstack(L, level, &ar)) ++level;
        return level;
    }

    // ---- values ----

    /// A reference to the table at `index`, good until the game runs on from a stop.
    int reference(lua_State* L, int index) {
        index = absolute(L, index);
        lua_rawgeti(L, LUA_REGISTRYINDEX, refsRef_);
        const int ref = nextRef_++;
        lua_pushvalue(L, index);
        lua_rawseti(L, -2, ref);
        lua_pop(L, 1);
        return ref;
    }

    static std::string shortString(const char* text, std::size_t length) {
        std::string shown;
        std::size_t i = 0;
        for (; i < length && shown.size() < kShownBytes; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '\n') shown += "\\n";
            else if (c == '\t') shown += "\\t";
            else if (c == '"') shown += "\\\"";
            else if (c == '\\') shown += "\\\\";
            else if (c < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\%d", c);
                shown += code;
            } else shown += static_cast<char>(c);
        }
        // Cut at a character's start, not inside a UTF-8 sequence.
        if (i < length) {
            while (i < length && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) shown += text[i++];
            return "\"" + shown + "…\"";
        }
        return "\"" + shown + "\"";
    }

    static std::string numberText(lua_Number n) {
        char text[32];
        if (std::floor(n) == n && std::fabs(n) < 1e15) std::snprintf(text, sizeof text, "%.0f", n);
        else std::snprintf(text, sizeof text, "%.14g", n);
        return text;
    }

    /// The name of the class of the table at `index` (a global table, or a field of one, as its
    /// metatable), or "".
    static std::string className(lua_State* L, int index) {
        if (!lua_getmetatable(L, index)) return {};
        std::string name = globalName(L);
        lua_pop(L, 1);
        return name;
    }

    /// The value at `index` as a short text; `ref` gets a reference when it is a table.
    std::string valueText(lua_State* L, int index, int& ref) {
        index = absolute(L, index);
        ref = 0;
        switch (lua_type(L, index)) {
            case LUA_TNIL: return "空";
            case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "真" : "假";
            case LUA_TNUMBER: return numberText(lua_tonumber(L, index));
            case LUA_TSTRING: {
                std::size_t length = 0;
                const char* text = lua_tolstring(L, index, &length);
                return shortString(text, length);
            }
            case LUA_TTABLE: {
                ref = reference(L, index);
                const std::string cls = className(L, index);
                if (!cls.empty()) {
                    // The runtime's pictures are {handle, width, height}.
                    lua_rawgeti(L, index, 2);
                    lua_rawgeti(L, index, 3);
                    std::string text = cls;
                    if ((cls == "图片" || cls == "画布") && lua_isnumber(L, -2) && lua_isnumber(L, -1))
                        text += " (" + numberText(lua_tonumber(L, -2)) + "×" + numberText(lua_tonumber(L, -1)) + ")";
                    lua_pop(L, 2);
                    return text;
                }
                int count = 0;
                lua_pushnil(L);
                while (lua_next(L, index)) {
                    lua_pop(L, 1);
                    ++count;
                }
                return "表 (" + std::to_string(count) + " 项)";
            }
            case LUA_TFUNCTION: {
                lua_Debug ar{};
                lua_pushvalue(L, index);
                lua_getinfo(L, ">S", &ar);
                if (std::strcmp(ar.what, "C") == 0) return "函数 (引擎)";
                return "函数 " + relativePath(ar.source) + ":" + std::to_string(ar.linedefined);
            }
            case LUA_TUSERDATA: {
                const std::string cls = className(L, index);
                return cls.empty() ? "用户数据" : cls;
            }
            case LUA_TTHREAD: return "协程";
            default: return luaL_typename(L, index);
        }
    }

    /// The name of the key on top of `L` as a list shows it.
    static std::string keyText(lua_State* L) {
        if (lua_type(L, -1) == LUA_TSTRING) return lua_tostring(L, -1);
        if (lua_type(L, -1) == LUA_TNUMBER) return "[" + numberText(lua_tonumber(L, -1)) + "]";
        if (lua_type(L, -1) == LUA_TBOOLEAN) return lua_toboolean(L, -1) ? "[真]" : "[假]";
        return std::string("[") + luaL_typename(L, -1) + "]";
    }

    int listVariables(lua_State* L, int scope, int frame, int ref, int offset, Kel_Variable variable, void* userdata) {
        if (scope == KEL_SCOPE_LOCALS || scope == KEL_SCOPE_UPVALUES) {
            if (!stopL_ || frame < 0 || frame >= static_cast<int>(levels_.size())) return -1;
            lua_State* S = stopL_;
            lua_Debug ar{};
            if (!lua_getstack(S, levels_[frame], &ar)) return -1;
            lua_checkstack(S, 8);
            if (scope == KEL_SCOPE_LOCALS) {
                for (int i = 1; const char* name = lua_getlocal(S, &ar, i); ++i) {
                    if (name[0] != '(' && !isControl(name)) emit(S, name, variable, userdata);
                    lua_pop(S, 1);
                }
            } else {
                lua_getinfo(S, "f", &ar);
                for (int i = 1; const char* name = lua_getupvalue(S, -1, i); ++i) {
                    if (!isControl(name)) emit(S, name, variable, userdata);
                    lua_pop(S, 1);
                }
                lua_pop(S, 1);
            }
            return 0;
        }
        lua_State* S = stopL_ ? stopL_ : L;
        lua_checkstack(S, 8);
        if (scope == KEL_SCOPE_GLOBALS) {
            lua_pushvalue(S, LUA_GLOBALSINDEX);
        } else if (scope == KEL_SCOPE_TABLE) {
            lua_rawgeti(S, LUA_REGISTRYINDEX, refsRef_);
            lua_rawgeti(S, -1, ref);
            lua_remove(S, -2);
            if (!lua_istable(S, -1)) {
                lua_pop(S, 1);
                return -1;
            }
        } else {
            return -1;
        }
        const int table = lua_gettop(S);
        // Keys in a stable order: numbers first, in order, then names.
        lua_newtable(S);
        const int keyList = lua_gettop(S);
        int count = 0;
        lua_pushnil(S);
        while (lua_next(S, table)) {
            lua_pop(S, 1);
            if (scope == KEL_SCOPE_GLOBALS &&
                (lua_type(S, -1) != LUA_TSTRING || baseGlobals_.count(lua_tostring(S, -1))))
                continue;
            lua_pushvalue(S, -1);
            lua_rawseti(S, keyList, ++count);
        }
        std::vector<int> order(count);
        std::vector<std::string> names(count);
        std::vector<double> numbers(count, 0);
        std::vector<bool> numeric(count, false);
        for (int i = 0; i < count; ++i) {
            order[i] = i + 1;
            lua_rawgeti(S, keyList, i + 1);
            numeric[i] = lua_type(S, -1) == LUA_TNUMBER;
            if (numeric[i]) numbers[i] = lua_tonumber(S, -1);
            names[i] = keyText(S);
            lua_pop(S, 1);
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (numeric[a - 1] != numeric[b - 1]) return static_cast<bool>(numeric[a - 1]);
            if (numeric[a - 1]) return numbers[a - 1] < numbers[b - 1];
            return names[a - 1] < names[b - 1];
        });
        const int end = std::min(count, offset + kPage);
        for (int i = offset; i < end; ++i) {
            lua_rawgeti(S, keyList, order[i]);
            lua_rawget(S, table);
            emit(S, names[order[i] - 1].c_str(), variable, userdata);
            lua_pop(S, 1);
        }
        if (end < count) variable(userdata, "更多…", "", ref, end);
        lua_settop(S, table - 1);
        return 0;
    }

    void emit(lua_State* L, const char* name, Kel_Variable variable, void* userdata) {
        int ref = 0;
        const std::string text = valueText(L, -1, ref);
        variable(userdata, name, text.c_str(), ref, 0);
    }

    // ---- evaluation ----

    /// Runs `code` (an expression, or when `expressionOnly` is false also a statement) in the
    /// frame at `level` of `L` (-1: with the globals only). `text` gets the values shown, or the
    /// error; `lastTruth_` whether the first value holds. False after an error.
    bool run(lua_State* L, int level, const std::string& code, bool expressionOnly, std::string& text) {
        lua_checkstack(L, 16);
        const int top = lua_gettop(L);
        lastTruth_ = false;
        if (loadDialectBuffer(L, "返回 " + code, kEvaluationChunk) != 0) {
            if (expressionOnly) return failed(L, top, text);
            lua_pop(L, 1);
            if (loadDialectBuffer(L, code, kEvaluationChunk) != 0) return failed(L, top, text);
        }
        const int function = lua_gettop(L);
        std::map<std::string, FrameVariable> found;
        lua_Debug ar{};
        const bool inFrame = level >= 0 && lua_getstack(L, level, &ar);
        int names = 0, vars = 0, dirty = 0;
        if (inFrame && scopeMakerRef_ != LUA_NOREF) {
            lua_newtable(L);
            names = lua_gettop(L);
            lua_newtable(L);
            vars = lua_gettop(L);
            lua_newtable(L);
            dirty = lua_gettop(L);
            // Upvalues first: a local of the same name hides them.
            lua_getinfo(L, "f", &ar);
            for (int i = 1; const char* name = lua_getupvalue(L, -1, i); ++i) {
                if (isControl(name)) {
                    lua_pop(L, 1);
                    continue;
                }
                found[name] = {false, i};
                lua_setfield(L, vars, name);
            }
            lua_pop(L, 1);
            for (int i = 1; const char* name = lua_getlocal(L, &ar, i); ++i) {
                if (name[0] == '(' || isControl(name)) {
                    lua_pop(L, 1);
                    continue;
                }
                found[name] = {true, i};
                lua_setfield(L, vars, name);
            }
            for (const auto& [name, where] : found) {
                lua_pushboolean(L, 1);
                lua_setfield(L, names, name.c_str());
            }
            lua_rawgeti(L, LUA_REGISTRYINDEX, scopeMakerRef_);
            lua_pushvalue(L, names);
            lua_pushvalue(L, vars);
            lua_pushvalue(L, dirty);
            lua_pushvalue(L, LUA_GLOBALSINDEX);
            if (lua_pcall(L, 4, 1, 0) != 0) return failed(L, top, text);
            lua_setfenv(L, function);
        }
        lua_pushvalue(L, function);
        if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) return failed(L, top, text);
        const int first = dirty ? dirty + 1 : function + 1;
        const int last = lua_gettop(L);
        lastTruth_ = last >= first && lua_toboolean(L, first);
        for (int i = first; i <= last; ++i) {
            int ref = 0;
            if (i > first) text += ", ";
            text += valueText(L, i, ref);
        }
        if (inFrame && dirty) {
            // Assignments to the frame's variables go back to the frame.
            lua_pushnil(L);
            while (lua_next(L, dirty)) {
                lua_pop(L, 1);
                const std::string name = lua_tostring(L, -1);
                const FrameVariable where = found[name];
                lua_getfield(L, vars, name.c_str());
                if (where.local) {
                    lua_setlocal(L, &ar, where.index);
                } else {
                    lua_getinfo(L, "f", &ar);
                    lua_insert(L, -2);
                    if (!lua_setupvalue(L, -2, where.index)) lua_pop(L, 1);
                    lua_pop(L, 1);
                }
            }
        }
        lua_settop(L, top);
        return true;
    }

    static bool failed(lua_State* L, int top, std::string& text) {
        rewriteErrorMessage(L, errorLanguage(L));
        const char* message = lua_tostring(L, -1);
        text = message ? message : "(错误)";
        lua_settop(L, top);
        return false;
    }

    lua_State* const state_;
    const Kel_Stopped stopped_;
    const Kel_Serve serve_;
    void* const userdata_;
    FrameBeat* beat_ = nullptr;
    std::string folder_;
    std::set<std::string> baseGlobals_;
    std::map<std::string, std::map<int, Breakpoint>> breakpoints_;
    std::vector<char> lines_;                ///< lines_[n]: some script has an enabled breakpoint at line n
    std::set<std::string> interpreted_;      ///< scripts whose functions run interpreted
    int chunksRef_ = LUA_NOREF, refsRef_ = LUA_NOREF, scopeMakerRef_ = LUA_NOREF, controlsRef_ = LUA_NOREF;
    std::map<std::string, int> controlIds_;  ///< each project script's control in the global kControls
    std::vector<int> entered_;               ///< depths of the running functions of scripts with a breakpoint
    int nextRef_ = 1;
    Mode mode_ = Mode::Run;
    int stepDepth_ = 0;
    /// The frame a step started in, or the frame of the last breakpoint's line: its depth, the
    /// last line seen in it, and whether a call made from it ran since.
    struct LineWatch {
        bool on = false;
        int depth = 0;
        int line = 0;
        bool calleeRan = false;  ///< code ran deeper than it since its last line
    } watch_;
    bool returned_ = false;
    bool jitOff_ = false;
    bool busy_ = false;
    bool lastTruth_ = false;
    std::atomic<bool> pauseAsked_{false};
    lua_State* stopL_ = nullptr;
    std::vector<int> levels_;                ///< the stop's game frames, as levels of stopL_
};

std::atomic<Debugger*> active{nullptr};

/// The debugger, for a call made on the game's thread (`L` may be a coroutine of the debugged state).
Debugger* of(lua_State* L) { return L ? active.load() : nullptr; }

void hook(lua_State* L, lua_Debug* ar) {
    if (Debugger* d = active.load()) d->onHook(L, ar);
}

void serveNow(void* debugger) { static_cast<Debugger*>(debugger)->serveFrame(); }

int enterCall(lua_State* L) {
    if (Debugger* d = active.load()) d->entered(L);
    return 0;
}

}  // namespace

bool start(lua_State* L, Kel_Stopped stopped, Kel_Serve serve, void* userdata) {
    if (!L || active.load()) return false;
    auto* d = new Debugger(L, stopped, serve, userdata);
    d->begin();
    active.store(d);
    return true;
}

void stop(lua_State* L) {
    Debugger* d = active.load();
    if (!d || d->state() != L) return;
    active.store(nullptr);
    d->end();
    delete d;
}

void setBreakpoint(lua_State* L, const char* path, int line, bool enabled, int hitCount, const char* condition) {
    if (Debugger* d = of(L); d && path) d->setBreakpoint(L, path, line, enabled, hitCount, condition ? condition : "");
}

void removeBreakpoints(lua_State* L, const char* path, int line) {
    if (Debugger* d = of(L)) d->removeBreakpoints(path, line);
}

void pause(lua_State* L) {
    if (Debugger* d = active.load(); d && d->state() == L) d->pause();
}

void askServe(lua_State* L) {
    if (Debugger* d = active.load(); d && d->state() == L) d->askServe();
}

int frames(lua_State* L, Kel_Frame frame, void* userdata) {
    Debugger* d = of(L);
    return d && frame ? d->frames(frame, userdata) : 0;
}

int variables(lua_State* L, int scope, int frame, int ref, int offset, Kel_Variable variable, void* userdata) {
    Debugger* d = of(L);
    return d && variable ? d->variables(L, scope, frame, ref, offset, variable, userdata) : -1;
}

int evaluate(lua_State* L, int frame, const char* code, Kel_Text result, void* userdata) {
    Debugger* d = of(L);
    if (!d || !result) return -1;
    return d->evaluate(L, frame, code, result, userdata);
}

std::string instrument(lua_State* L, const char* chunkname, std::string lua) {
    Debugger* d = active.load();
    return d ? d->instrument(L, chunkname, std::move(lua)) : lua;
}

void loaded(lua_State* L, const char* chunkname) {
    if (Debugger* d = active.load()) d->loaded(L, chunkname);
}

void atError(lua_State* L, const std::string& message) {
    if (Debugger* d = active.load()) d->atError(L, message);
}

}  // namespace kel::debugger
