// The debug runner's channel to its starter's debugger: a Unix-domain socket read on a thread
// of its own, its requests served on the game's thread.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "kel.h"
#include "run/DebugProtocol.h"

namespace qmr {

class DebugChannel {
public:
    DebugChannel() = default;
    ~DebugChannel();
    DebugChannel(const DebugChannel&) = delete;
    DebugChannel& operator=(const DebugChannel&) = delete;

    /// Listens on `socketPath` (in a folder only this user can enter) for process `starter` of
    /// this user; any other peer is closed at once. Starts debugging `L` (after its support
    /// libraries ran). False, with `reason`, when the socket cannot be made.
    bool open(lua_State* L, const std::string& socketPath, pid_t starter, std::string& reason);

    /// On the game's thread: serves requests until the starter says "go" or goes away.
    void waitForGo();

private:
    void listen();
    void readClient(int fd);
    void send(const DebugEvent& event);
    /// Takes the requests queued now; waits for one first when `wait` (false once the client left).
    bool take(std::deque<DebugRequest>& into, bool wait);
    /// Serves one request on the game's thread; a run-on request's mode goes to `resume` (when stopped).
    void serve(const DebugRequest& request, int* resume);

    static int stopped(void* self, lua_State* L, int reason, const char* path, int line, const char* message);
    static void serveAtFrame(void* self, lua_State* L);

    lua_State* L_ = nullptr;
    std::string path_;
    pid_t starter_ = 0;
    int listener_ = -1;
    int quit_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<DebugRequest> queue_;
    bool connected_ = false;
    bool left_ = false;  ///< a client came and went: no one answers a stop
    bool go_ = false;
    std::mutex writing_;
    int client_ = -1;
};

}  // namespace qmr
