// Forking a test case into a child process and collecting its report through a pipe.
#include "support/ChildProcess.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qmr::test {
namespace {

// A first byte marking a report as a skip: the parent strips it and returns the rest as the
// reason.
constexpr char kSkipMark = '\x01';

// `prepare` runs in the child before `body`; returning false skips `body` and sends the reason it
// left in its argument. The result's first field is the skip reason, the second the failures.
ChildResult run(const std::function<bool(std::string&)>& prepare, const std::function<void(ChildChecks&)>& body,
                int seconds) {
    int channel[2];
    // Failing to make the pipe or the child is reported as a failure, not a skip.
    if (::pipe(channel) != 0) return {{}, std::string("pipe: ") + std::strerror(errno)};
    const pid_t child = ::fork();
    if (child < 0) return {{}, std::string("fork: ") + std::strerror(errno)};
    if (child == 0) {
        ::close(channel[0]);
        std::string report;
        if (prepare(report)) {
            ChildChecks checks;
            body(checks);
            report = checks.failures;
        } else {
            // The mark goes before the reason `prepare` wrote.
            report.insert(report.begin(), kSkipMark);
        }
        // Loops over partial writes; on an error it stops, and the parent gets whatever arrived.
        for (std::size_t at = 0; at < report.size();) {
            ssize_t n = ::write(channel[1], report.data() + at, report.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);  // no exit handlers of the test program in the child
    }
    ::close(channel[1]);
    std::string report;
    bool hung = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Recomputed on each pass, so the whole wait, over any number of reads, stays within
        // `seconds`.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            hung = true;
            break;
        }
        pollfd p{channel[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout loops back to the deadline check above, which marks the child as hung.
        if (ready <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes is end of file: the child closed its end, so the report is complete.
        if (n <= 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    // Only a hung child is killed; every child is reaped, with waitpid retried when interrupted.
    if (hung) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (hung) return {{}, "the case did not end within " + std::to_string(seconds) + " s\n"};
    // A child ended by a signal keeps whatever report it had sent before.
    if (!WIFEXITED(status)) return {{}, report + "the child ended by signal " + std::to_string(WTERMSIG(status)) + "\n"};
    if (!report.empty() && report.front() == kSkipMark) return {report.substr(1), {}};
    return {{}, report};
}

}  // namespace

ChildResult runInChild(const std::function<void(ChildChecks&)>& body, int seconds) {
    // Nothing to prepare: the body always runs.
    return run([](std::string&) { return true; }, body, seconds);
}

ChildResult runUnprivileged(const std::string& owned, const std::function<void(ChildChecks&)>& body, int seconds) {
    // Only root changes owner and user; anyone else runs `body` in a child as themselves.
    const bool root = ::geteuid() == 0;
    // The owner can't be changed, so the case is skipped without forking.
    if (root && ::chown(owned.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
        return {"cannot give " + owned + " to user " + std::to_string(kUnprivilegedId) + ": " + std::strerror(errno), {}};
    // Runs in the child. Supplementary groups and the group go before the user, since after setuid
    // to an unprivileged user they could no longer be changed.
    auto drop = [root, owned](std::string& why) {
        if (!root) return true;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0) {
            why = "cannot become user " + std::to_string(kUnprivilegedId) + ": " + std::strerror(errno);
            return false;
        }
        // The folder's parents (a private temporary folder, say) may keep that user out.
        if (::access(owned.c_str(), R_OK | W_OK | X_OK) != 0) {
            why = "user " + std::to_string(kUnprivilegedId) + " cannot reach " + owned + ": " + std::strerror(errno);
            return false;
        }
        return true;
    };
    return run(drop, body, seconds);
}

ChildResult runHereAndUnprivileged(const std::string& owned, const std::function<void(ChildChecks&)>& body) {
    // The run here has no fork and no time limit; the unprivileged run gets the default 20
    // seconds.
    ChildChecks here;
    body(here);
    ChildResult result = runUnprivileged(owned, body);
    // The skip reason of the unprivileged run is passed on as it came.
    result.failures = here.failures + result.failures;
    return result;
}

}  // namespace qmr::test
