// The starter's side of the debug channel.
#include "run/DebugSession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qmr {

// Uses TMPDIR only when it is set, non-empty and under 60 bytes, otherwise /tmp, which keeps the
// socket path short enough for connect's sun_path check. On failure `folder_` stays empty and
// `reason_` holds the message.
DebugSocketFolder::DebugSocketFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base && std::strlen(base) < 60 ? base : "/tmp") + "/quillmoor-debug-XXXXXX";
    // mkdtemp makes the folder 0700: only this user reaches the socket in it.
    if (!::mkdtemp(pattern.data())) {
        reason_ = "调试通道的目录无法建立: " + pattern + ": " + std::strerror(errno);
        return;
    }
    folder_ = pattern;
    socket_ = folder_ + "/channel";
}

// The socket is unlinked before the folder because rmdir removes only an empty directory.
DebugSocketFolder::~DebugSocketFolder() {
    if (folder_.empty()) return;
    ::unlink(socket_.c_str());
    ::rmdir(folder_.c_str());
}

DebugSession::~DebugSession() { close(); }

// Any earlier connection is dropped first. The path needs room for its terminating zero, hence >=.
// The socket turns non-blocking only after connecting, so send and waitEvent wait with poll
// instead.
bool DebugSession::connect(const std::string& socketPath, std::string& reason) {
    close();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        reason = "调试通道的路径太长: " + socketPath;
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        reason = "调试通道无法连接: " + socketPath + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
    return true;
}

// The request is taken by value and stamped with the next id; the id is used up even when sending
// fails. Returns that id, or -1 when not connected or the peer is gone (MSG_NOSIGNAL turns a
// closed peer into an error instead of SIGPIPE).
int DebugSession::send(DebugRequest request) {
    if (fd_ < 0) return -1;
    request.id = nextId_++;
    const std::string line = encodeRequest(request);
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full socket: the runner reads on a thread of its own, so room comes soon.
            pollfd room{fd_, POLLOUT, 0};
            ::poll(&room, 1, 1000);
            continue;
        }
        if (n <= 0) {
            close();
            return -1;
        }
        sent += static_cast<std::size_t>(n);
    }
    return request.id;
}

// Reads until the socket has no more data; false once the channel is closed, including when the
// runner closes its end (a read of 0).
bool DebugSession::readAvailable() {
    if (fd_ < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            close();
            return false;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
        // Each complete line is decoded and erased through its '\n'; a partial line waits in
        // `pending_` for the rest, and a line that does not decode is dropped.
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
            if (auto event = decodeEvent(std::string_view(pending_).substr(0, end))) events_.push_back(*event);
    }
}

std::optional<DebugEvent> DebugSession::takeEvent() {
    if (events_.empty()) return std::nullopt;
    DebugEvent event = events_.front();
    events_.pop_front();
    return event;
}

// Queued events are returned before any waiting. A negative `milliseconds` waits without limit; 0
// returns only what is already queued, since `left` is then at most 0.
std::optional<DebugEvent> DebugSession::waitEvent(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        if (auto event = takeEvent()) return event;
        if (fd_ < 0) return std::nullopt;
        int wait = -1;
        if (milliseconds >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            wait = static_cast<int>(left);
        }
        pollfd ready{fd_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, wait);
        if (polled < 0 && errno != EINTR) return std::nullopt;
        if (polled > 0) readAvailable();
    }
}

// Only the partial line is discarded; queued events stay, so takeEvent still delivers them after
// the channel closes.
void DebugSession::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
}

}  // namespace qmr
