// Test cases run in a child process: as an unprivileged user, or under a time limit.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qmr::test {

/// The checks made inside a child process; each one that fails adds a line.
struct ChildChecks {
    std::string failures;
    void expect(bool ok, std::string_view what) {
        if (!ok) failures += std::string(what) + "\n";
    }
};

/// What a child process reported: why it was skipped (when it could not become the
/// unprivileged user), else the lines of its failed checks ("" when all held).
struct ChildResult {
    std::string skipped;
    std::string failures;
};

/// The user and group that `runUnprivileged` becomes when the tests run as root.
inline constexpr unsigned kUnprivilegedId = 65534;

/// Runs `body` in a forked child process. A child that has not ended after `seconds`
/// is killed and reported as hung, so a case that would block cannot stop the tests.
ChildResult runInChild(const std::function<void(ChildChecks&)>& body, int seconds = 20);

/// `runInChild` as an unprivileged user: when this process runs as root, the folder
/// `owned` is first given to user and group `kUnprivilegedId`, and the child takes that
/// user and group (and no others) before it runs `body`; as anyone else it runs as is.
/// Root passes every permission check, so permission cases are only real this way.
ChildResult runUnprivileged(const std::string& owned, const std::function<void(ChildChecks&)>& body,
                            int seconds = 20);

/// Runs `body` here (as whoever runs the tests, the superuser too) and then through
/// `runUnprivileged`: the failures of both, the ones from here first, and why the
/// unprivileged run was skipped.
ChildResult runHereAndUnprivileged(const std::string& owned, const std::function<void(ChildChecks&)>& body);

}  // namespace qmr::test
