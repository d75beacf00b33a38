// The debug runner's channel to its starter's debugger.
#include "DebugChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qmr {
namespace {


// Any kind other than the three steps, Continue included, resumes with KEL_DEBUG_CONTINUE.
int resumeMode(DebugRequest::Kind kind) {
    switch (kind) {
        case DebugRequest::Kind::StepOver: return KEL_DEBUG_STEP_OVER;
        case DebugRequest::Kind::StepInto: return KEL_DEBUG_STEP_INTO;
        case DebugRequest::Kind::StepOut: return KEL_DEBUG_STEP_OUT;
        default: return KEL_DEBUG_CONTINUE;
    }
}

// Codes other than step, pause and error are reported as a breakpoint stop.
StopReason reasonOf(int reason) {
    switch (reason) {
        case KEL_STOP_STEP: return StopReason::Step;
        case KEL_STOP_PAUSE: return StopReason::Pause;
        case KEL_STOP_ERROR: return StopReason::Error;
        default: return StopReason::Breakpoint;
    }
}

/// True when the peer of `fd` is process `starter` of this user.
bool isStarter(int fd, pid_t starter) {
    // SO_PEERCRED gives the credentials the peer had when it connected; both its user and its
    // process id must match.
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid() &&
           peer.pid == starter;
}

}  // namespace

DebugChannel::~DebugChannel() {
    // A byte on the quit pipe wakes the poll in listen() or readClient(), which then return; the
    // write is retried when a signal interrupts it.
    if (quit_[1] >= 0) {
        const char quit = 'q';
        while (::write(quit_[1], &quit, 1) < 0 && errno == EINTR) {
        }
    }
    // Joined before the descriptors close, so the thread never polls or reads a closed one.
    if (thread_.joinable()) thread_.join();
    for (int fd : {listener_, quit_[0], quit_[1]})
        if (fd >= 0) ::close(fd);
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool DebugChannel::open(lua_State* L, const std::string& socketPath, pid_t starter, std::string& reason) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, so the size must stay below the array's
    // size; an empty path is refused too.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
        reason = "调试通道的路径太长: " + socketPath;
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // The path is unlinked right after the socket is made, because bind fails when a file already
    // has that name.
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(socketPath.c_str());
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        reason = "调试通道无法建立: " + socketPath + ": " + std::strerror(errno);
        return false;
    }
    path_ = socketPath;
    // The folder keeps others out; the socket itself is this user's alone too.
    ::chmod(socketPath.c_str(), 0600);
    // A backlog of 4: connections made while one client is served wait there, since listen()
    // handles one client at a time.
    if (::listen(listener_, 4) != 0 || ::pipe2(quit_, O_CLOEXEC) != 0) {
        reason = "调试通道无法建立: " + socketPath + ": " + std::strerror(errno);
        return false;
    }
    L_ = L;
    starter_ = starter;
    if (Kel_debugstart(L, stopped, serveAtFrame, this) != 0) {
        reason = "调试器无法启动";
        return false;
    }
    thread_ = std::thread([this] { listen(); });
    return true;
}

void DebugChannel::listen() {
    for (;;) {
        pollfd ready[2] = {{listener_, POLLIN, 0}, {quit_[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (ready[1].revents) return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (!isStarter(fd, starter_)) {
            ::close(fd);
            continue;
        }
        // Returns only when this client leaves or quit is asked, so clients are served one after
        // another.
        readClient(fd);
    }
}

void DebugChannel::readClient(int fd) {
    {
        // client_ changes under writing_, so a send() on the game's thread never writes while the
        // descriptor is being swapped.
        const std::lock_guard lock(writing_);
        client_ = fd;
    }
    {
        const std::lock_guard lock(mutex_);
        connected_ = true;
        left_ = false;
    }
    std::string pending;
    char buffer[4096];
    bool quit = false;
    while (!quit) {
        pollfd ready[2] = {{fd, POLLIN, 0}, {quit_[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready[1].revents) quit = true;
        if (!ready[0].revents) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        // Each complete line is one request and a partial tail stays in pending: "a\nb" serves a
        // and keeps b until the rest arrives.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const auto request = decodeRequest(std::string_view(pending).substr(0, end));
            if (!request) continue;
            // Pause is handled here on the reader thread and never queued.
            if (request->kind == DebugRequest::Kind::Pause) {
                Kel_debugpause(L_);
                continue;
            }
            {
                const std::lock_guard lock(mutex_);
                queue_.push_back(*request);
            }
            arrived_.notify_all();
            Kel_debugserve(L_);
        }
    }
    {
        // client_ goes to -1 before the close, so a concurrent send() stops instead of writing to
        // a descriptor number that may be reused.
        const std::lock_guard lock(writing_);
        client_ = -1;
    }
    ::close(fd);
    {
        const std::lock_guard lock(mutex_);
        connected_ = false;
        // left_ with notify_all wakes a take() waiting in stopped() or waitForGo(), which then let
        // the game run on.
        left_ = true;
    }
    arrived_.notify_all();
    Kel_debugserve(L_);
    // listen() then finds the quit pipe readable and returns rather than accepting another client.
    if (quit) {
        const char again = 'q';
        [[maybe_unused]] const ssize_t written = ::write(quit_[1], &again, 1);
    }
}

void DebugChannel::send(const DebugEvent& event) {
    const std::string line = encodeEvent(event);
    const std::lock_guard lock(writing_);
    // Sends the whole line in pieces; on an error, or with no client, the rest is dropped.
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    for (std::size_t sent = 0; client_ >= 0 && sent < line.size();) {
        const ssize_t n = ::send(client_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}

bool DebugChannel::take(std::deque<DebugRequest>& into, bool wait) {
    std::unique_lock lock(mutex_);
    // Waits until a request is queued or the client has left; before any client connects neither
    // holds, so the game's thread blocks until the starter connects.
    if (wait) arrived_.wait(lock, [this] { return !queue_.empty() || left_; });
    // The swap hands over every queued request at once; clearing queue_ drops whatever into held
    // before.
    into.swap(queue_);
    queue_.clear();
    return !left_;
}

void DebugChannel::waitForGo() {
    while (!go_) {
        std::deque<DebugRequest> requests;
        const bool here = take(requests, true);
        for (const DebugRequest& request : requests) serve(request, nullptr);
        if (!here && !go_) {
            // The starter went away before it said go: the game runs without its breakpoints.
            Kel_debugunbreak(L_, nullptr, 0);
            go_ = true;
        }
    }
}

void DebugChannel::serve(const DebugRequest& r, int* resume) {
    using K = DebugRequest::Kind;
    // Every request ends with a Done event except Evaluate, which answers with Result instead.
    switch (r.kind) {
        case K::Break:
            Kel_debugbreak(L_, r.breakpoint.path.c_str(), r.breakpoint.line, r.breakpoint.enabled,
                           r.breakpoint.hitCount, r.breakpoint.condition.c_str());
            break;
        case K::Unbreak: Kel_debugunbreak(L_, r.breakpoint.path.c_str(), r.breakpoint.line); break;
        case K::Go: go_ = true; break;
        case K::Continue:
        case K::StepOver:
        case K::StepInto:
        case K::StepOut:
            if (resume) *resume = resumeMode(r.kind);
            break;
        case K::Stack: {
            // The callbacks are capture-less lambdas passed as plain function pointers, so the
            // channel and the request id travel through this struct; each frame goes out as its
            // own Frame event before the Done.
            struct Frames {
                DebugChannel* channel;
                int id;
            } frames{this, r.id};
            Kel_debugframes(
                L_,
                [](void* data, int index, const char* path, int line, const char* function) {
                    auto* f = static_cast<Frames*>(data);
                    DebugEvent e{DebugEvent::Kind::Frame, f->id};
                    e.index = index;
                    e.path = path;
                    e.line = line;
                    e.name = function;
                    f->channel->send(e);
                },
                &frames);
            break;
        }
        case K::Variables: {
            struct Variables {
                DebugChannel* channel;
                int id;
            } variables{this, r.id};
            // Any scope besides locals, upvalues and globals maps to KEL_SCOPE_TABLE.
            const int scope = r.scope == VariableScope::Locals     ? KEL_SCOPE_LOCALS
                              : r.scope == VariableScope::Upvalues ? KEL_SCOPE_UPVALUES
                              : r.scope == VariableScope::Globals  ? KEL_SCOPE_GLOBALS
                                                                   : KEL_SCOPE_TABLE;
            Kel_debugvariables(
                L_, scope, r.frame, r.ref, r.offset,
                [](void* data, const char* name, const char* value, int ref, int more) {
                    auto* v = static_cast<Variables*>(data);
                    DebugEvent e{DebugEvent::Kind::Variable, v->id};
                    e.name = name;
                    e.text = value;
                    e.ref = ref;
                    e.more = more;
                    v->channel->send(e);
                },
                &variables);
            break;
        }
        case K::Evaluate: {
            DebugEvent e{DebugEvent::Kind::Result, r.id};
            // ok is true only when Kel_debugevaluate returns 0; the callback copies the text, with
            // its length, into e.text.
            e.ok = Kel_debugevaluate(
                       L_, r.frame, r.code.c_str(),
                       [](void* data, const char* text, size_t length) {
                           static_cast<std::string*>(data)->assign(text, length);
                       },
                       &e.text) == 0;
            send(e);
            return;
        }
        // The runner works in the project folder: the project-relative path names the script.
        case K::Reload: Kel_reload(L_, r.path.c_str()); break;
        case K::Pause: break;
    }
    send(DebugEvent{DebugEvent::Kind::Done, r.id});
}

// Called on the game's thread at a stop: it reports the stop, then serves requests until one says
// to run on or the client is gone.
int DebugChannel::stopped(void* data, lua_State*, int reason, const char* path, int line, const char* message) {
    auto* self = static_cast<DebugChannel*>(data);
    DebugEvent e{DebugEvent::Kind::Stopped};
    e.reason = reasonOf(reason);
    e.path = path;
    e.line = line;
    e.text = message;
    self->send(e);
    for (;;) {
        std::deque<DebugRequest> requests;
        const bool here = self->take(requests, true);
        int resume = -1;
        for (const DebugRequest& request : requests) {
            // For a batch of Stack, StepOver, Variables: Stack is answered, StepOver sets resume,
            // and Variables goes back on the queue.
            if (resume >= 0) {
                // Asked after the game runs on: served at the next stop or frame.
                const std::lock_guard lock(self->mutex_);
                self->queue_.push_back(request);
                continue;
            }
            self->serve(request, &resume);
        }
        if (!here && resume < 0) {
            // No one to answer: the game runs on without breakpoints.
            Kel_debugunbreak(self->L_, nullptr, 0);
            return KEL_DEBUG_CONTINUE;
        }
        if (resume >= 0) {
            self->send(DebugEvent{DebugEvent::Kind::Running});
            Kel_debugserve(self->L_);
            return resume;
        }
    }
}

void DebugChannel::serveAtFrame(void* data, lua_State*) {
    auto* self = static_cast<DebugChannel*>(data);
    std::deque<DebugRequest> requests;
    // Never waits, so the game pauses only for requests already queued; a departed client gets the
    // same Kel_debugunbreak call as in stopped().
    if (!self->take(requests, false)) Kel_debugunbreak(self->L_, nullptr, 0);
    for (const DebugRequest& request : requests) self->serve(request, nullptr);
}

}  // namespace qmr
