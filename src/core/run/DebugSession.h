// The starter's side of the debug channel: connects to a debug runner, sends requests and
// reads events, without blocking unless asked to (its descriptor suits a QSocketNotifier).
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "run/DebugProtocol.h"

namespace qmr {

/// A private folder (mode 0700) for a run's debug socket, removed with the socket in it when
/// this object goes. `socketPath()` is empty when the folder could not be made (`reason()` says why).
class DebugSocketFolder {
public:
    DebugSocketFolder();
    ~DebugSocketFolder();
    DebugSocketFolder(const DebugSocketFolder&) = delete;
    DebugSocketFolder& operator=(const DebugSocketFolder&) = delete;
    const std::string& socketPath() const { return socket_; }
    const std::string& reason() const { return reason_; }

private:
    std::string folder_, socket_, reason_;
};

class DebugSession {
public:
    DebugSession() = default;
    ~DebugSession();
    DebugSession(const DebugSession&) = delete;
    DebugSession& operator=(const DebugSession&) = delete;

    /// Connects to the runner listening on `socketPath`; false (and `reason`) when no one listens
    /// there yet or the connection fails. The runner closes a connection not made by its starter.
    bool connect(const std::string& socketPath, std::string& reason);

    /// The connected socket (non-blocking), or -1.
    int fd() const { return fd_; }
    bool connected() const { return fd_ >= 0; }

    /// Sends `request` with a new id (returned; -1 when the connection is gone).
    int send(DebugRequest request);

    /// Reads what has arrived without waiting; false once the runner has closed the connection
    /// (events read before stay to be taken).
    bool readAvailable();

    /// The next event read, if any.
    std::optional<DebugEvent> takeEvent();

    /// Waits up to `milliseconds` (-1: without limit) for the next event; nullopt when the time
    /// is up or the connection closed with no event left.
    std::optional<DebugEvent> waitEvent(int milliseconds = -1);

    void close();

private:
    int fd_ = -1;
    int nextId_ = 1;
    std::string pending_;
    std::deque<DebugEvent> events_;
};

}  // namespace qmr
