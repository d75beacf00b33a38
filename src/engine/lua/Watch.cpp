// The watch over a running game.
#include "lua/Watch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <lua.hpp>
#include <luajit.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "shared/OutputLine.h"
#include "kel.h"
#include "dialect/ErrorMessages.h"
#include "lua/DialectLoaders.h"
#include "lua/FrameBeat.h"
#include "lua/Traceback.h"
#include "output/Output.h"

namespace kel::watch {
namespace {

/// Why the game's code is asked where it is.
enum Reason : int { kNoReport = 0, kSlowFrame = 1, kStopped = 2 };

void hook(lua_State* L, lua_Debug*);
void profiled(void*, lua_State* L, int, int);

class Watch {
public:
    Watch(lua_State* L, FrameBeat& beat, double seconds) : state_(L), beat_(beat), seconds_(seconds) {}

    /// Starts the thread and the profiler's checks in compiled code; false when it cannot.
    bool start() {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        // Stack work of a report goes on a thread of its own: the reporting code stands in a hook.
        reporter_ = lua_newthread(state_);
        reporterRef_ = luaL_ref(state_, LUA_REGISTRYINDEX);
        // LuaJIT's profiler in line mode makes compiled code leave for the interpreter at each
        // line once its signal came; its own timer (an interval of a day) stays idle.
        luaJIT_profile_start(state_, "li86400000", profiled, nullptr);
        struct sigaction current {};
        ::sigaction(SIGPROF, nullptr, &current);
        kick_ = current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    /// Ends the thread and the profiler, before the state closes.
    void stop() {
        const char quit = 'q';
        while (::write(pipe_[1], &quit, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
        luaJIT_profile_stop(state_);
        if (lua_gethook(state_) == hook) lua_sethook(state_, previousHook_, previousMask_, previousCount_);
        luaL_unref(state_, LUA_REGISTRYINDEX, reporterRef_);
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }

    lua_State* state() const { return state_; }
    int requests() const { return pipe_[1]; }

    /// Makes compiled code running now leave for the interpreter at its next line.
    void kick() {
        if (kick_) ::pthread_kill(luaThread_, SIGPROF);
    }

    /// On the game's thread, from the hook: writes the report asked for, if any.
    void report(lua_State* L) {
        const int reason = pending_.exchange(kNoReport);
        if (reason == kNoReport) return;
        lua_sethook(state_, previousHook_.load(), previousMask_.load(), previousCount_.load());
        std::string place = "?";
        lua_Debug frame{};
        for (int level = 0; lua_getstack(L, level, &frame); ++level)
            if (lua_getinfo(L, "Sl", &frame) && frame.currentline > 0) {
                place = std::string(frame.short_src) + ":" + std::to_string(frame.currentline);
                break;
            }
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", seconds_);
        const std::string head = reason == kStopped
                                     ? "游戏停止时正在执行 " + place
                                     : "游戏已有 " + std::string(seconds) + " 秒没有画出新的一帧，正在执行 " + place;
        pushTraceback(reporter_, L, head.c_str(), 0);
        const std::string text = errorMessageText(lua_tostring(reporter_, -1), errorLanguage(reporter_));
        lua_pop(reporter_, 1);
        output::write(reporter_, text, qmr::kOutputDebug);
        if (reason == kStopped) {
            // The game stands inside a hook: nothing of it may run on, not even at exit.
            std::fflush(stdout);
            std::_Exit(KEL_STOPPED_STATUS);
        }
    }

private:
    void run() {
        using Clock = std::chrono::steady_clock;
        std::uint64_t lastBeats = beat_.beats.load();
        Clock::time_point lastChange = Clock::now();
        bool reported = false;
        const auto slow = std::chrono::duration<double>(seconds_);
        for (;;) {
            pollfd request{pipe_[0], POLLIN, 0};
            if (::poll(&request, 1, 100) > 0) {
                char what = 0;
                while (::read(pipe_[0], &what, 1) == 1) {
                    if (what == 'q') return;
                    if (what == 's') ask(kStopped);
                }
            }
            const Clock::time_point now = Clock::now();
            const std::uint64_t beats = beat_.beats.load();
            // A game the debugger holds is late by its user's will: its frame counts from the release.
            if (beats != lastBeats || beat_.held.load()) {
                lastBeats = beats;
                lastChange = now;
                reported = false;
            } else if (!reported && seconds_ > 0 && beat_.windowOpen.load() && now - lastChange >= slow) {
                reported = true;
                ask(kSlowFrame);
            }
        }
    }

    /// Has the game's code report, for `reason`, the next time it runs an instruction.
    void ask(int reason) {
        // A stop outranks a report on a slow frame.
        int none = kNoReport;
        if (reason == kStopped)
            pending_.store(kStopped);
        else if (!pending_.compare_exchange_strong(none, reason))
            return;
        if (lua_Hook current = lua_gethook(state_); current != hook) {
            previousHook_ = current;
            previousMask_ = lua_gethookmask(state_);
            previousCount_ = lua_gethookcount(state_);
        }
        lua_sethook(state_, hook, LUA_MASKCOUNT, 1);
        // Compiled code does not call hooks: the profiler's signal makes it leave for the interpreter.
        kick();
    }

    lua_State* const state_;
    FrameBeat& beat_;
    const double seconds_;
    const pthread_t luaThread_ = ::pthread_self();
    lua_State* reporter_ = nullptr;
    int reporterRef_ = LUA_NOREF;
    int pipe_[2] = {-1, -1};
    bool kick_ = false;
    std::thread thread_;
    std::atomic<int> pending_{kNoReport};
    std::atomic<lua_Hook> previousHook_{nullptr};
    std::atomic<int> previousMask_{0}, previousCount_{0};
};

/// The one state watched (LuaJIT has one profiler a process), and where to ask it for a report.
std::atomic<Watch*> watched{nullptr};
std::atomic<int> requestPipe{-1};

void hook(lua_State* L, lua_Debug*) {
    if (Watch* watch = watched.load()) watch->report(L);
}

void profiled(void*, lua_State* L, int, int) {
    if (Watch* watch = watched.load()) watch->report(L);
}

}  // namespace

void openBeat(lua_State* L) {
    new (lua_newuserdata(L, sizeof(FrameBeat))) FrameBeat();
    lua_setfield(L, LUA_REGISTRYINDEX, kFrameBeatKey);
}

bool start(lua_State* L, double seconds) {
    if (watched.load()) return false;
    lua_getfield(L, LUA_REGISTRYINDEX, kFrameBeatKey);
    auto* beat = static_cast<FrameBeat*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!beat) return false;
    auto* watch = new Watch(L, *beat, seconds);
    if (!watch->start()) {
        delete watch;
        return false;
    }
    watched.store(watch);
    requestPipe.store(watch->requests());
    return true;
}

void stopWithReport(lua_State* L) {
    // Only a write: this may run in a signal handler.
    const int requests = requestPipe.load();
    Watch* watch = watched.load();
    if (requests < 0 || !watch || watch->state() != L) return;
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(requests, &stop, 1);
}

void kick(lua_State* L) {
    Watch* watch = watched.load();
    if (watch && watch->state() == L) watch->kick();
}

void stop(lua_State* L) {
    Watch* watch = watched.load();
    if (!watch || watch->state() != L) return;
    requestPipe.store(-1);
    watch->stop();
    watched.store(nullptr);
    delete watch;
}

}  // namespace kel::watch
