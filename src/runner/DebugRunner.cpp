// The debug runner: runs a project's libraries and scripts on the engine beside it,
// the game's output going out as tagged lines on standard output. Its command line
// is `RunnerArguments`'.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "DebugChannel.h"

#include "kel.h"
#include "library/LibraryFormat.h"
#include "project/Project.h"
#include "run/ProjectCheck.h"
#include "run/RunnerArguments.h"
#include "shared/RunnerEnvironment.h"

namespace {

/// The game's state, for the stop signal.
std::atomic<lua_State*> game{nullptr};

/// SIGUSR1, from whoever started the run (F6, quillmoor run --timeout): the game says where it
/// is and ends (see Kel_stopandreport).
void stopWithReport(int) {
    if (lua_State* L = game.load()) Kel_stopandreport(L);
}

/// What the libraries under the engine write to standard error themselves (libpng's errors
/// through SDL_image, mpg123's warnings through SDL_mixer, SDL's own log) comes out as tagged
/// lines among the game's, so nothing reaches the output pane untagged. For the life of this
/// object standard error is a pipe that a thread reads line by line.
class StandardErrorLines {
public:
    StandardErrorLines() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_ < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return;
        }
        ::close(ends[1]);
        reader_ = ends[0];
        thread_ = std::thread([this] { readLines(); });
    }
    ~StandardErrorLines() {
        if (reader_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        // A program the game started may hold the pipe open still: what is in it now is read, no more.
        ending_.store(true);
        thread_.join();
        ::close(reader_);
    }
    StandardErrorLines(const StandardErrorLines&) = delete;
    StandardErrorLines& operator=(const StandardErrorLines&) = delete;

private:
    void readLines() {
        std::string pending;
        char buffer[4096];
        for (;;) {
            pollfd ready{reader_, POLLIN, 0};
            const bool ending = ending_.load();
            if (::poll(&ready, 1, ending ? 0 : 100) <= 0) {
                if (ending) break;
                continue;
            }
            const ssize_t n = ::read(reader_, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                Kel_write(nullptr, pending.substr(0, end).c_str(), KEL_OUTPUT_DEBUG);
        }
        if (!pending.empty()) Kel_write(nullptr, pending.c_str(), KEL_OUTPUT_DEBUG);
    }

    int saved_ = -1, reader_ = -1;
    std::atomic<bool> ending_{false};
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = qmr::RunnerArguments::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!arguments) {
        std::fprintf(stderr, "%s\n", qmr::RunnerArguments::usage(argv[0]).c_str());
        return 2;
    }
    // The game ends with whoever started it (the workstation, quillmoor run),
    // even when that one is killed and cannot stop it.
    // The starter names itself: had it ended before this line, getppid would
    // already give whoever adopted us.
    pid_t parent = ::getppid();
    if (const char* named = std::getenv(QMR_PARENT_PID_VARIABLE); named && *named) parent = std::atoi(named);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 1;
    const std::string& folder = arguments->projectFolder;
    // A game finds its pictures and data by paths relative to its project.
    if (::chdir(folder.c_str()) != 0) {
        Kel_write(nullptr, ("工程目录无法进入: " + folder).c_str(), KEL_OUTPUT_DEBUG);
        return 1;
    }
    const StandardErrorLines errorLines;
    lua_State* L = Kel_newstate();
    if (!L) {
        Kel_write(nullptr, "引擎无法创建运行环境(内存不足)", KEL_OUTPUT_RUNTIME_ERROR);
        return 1;
    }
    Kel_openlibs(L);
    // A frame that does not end is reported; SIGUSR1 stops the game with a report.
    Kel_watch(L, KEL_SLOW_FRAME_SECONDS);
    game.store(L);
    struct sigaction stop {};
    stop.sa_handler = stopWithReport;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &stop, nullptr);
    // require finds the project's scripts by name, and each checked script under
    // every name the check accepted for it.
    Kel_setpath(L, folder.c_str());
    // Saves are the project's: its name keeps them apart from every other game's.
    qmr::ProjectInfo project;
    qmr::readProjectFile(folder, project);
    if (project.name.empty()) project.name = folder.substr(folder.find_last_of('/') + 1);
    Kel_setgame(L, project.name.c_str(), folder.c_str());
    for (const std::string& path : arguments->required)
        for (const std::string& name : qmr::requireNamesOf(folder, path)) Kel_preload(L, name.c_str(), path.c_str());
    // arg as the stand-alone interpreter gives it: the runner, the script, its arguments.
    std::vector<const char*> commandLine{argv[0], arguments->entry.c_str()};
    for (const std::string& a : arguments->gameArguments) commandLine.push_back(a.c_str());
    Kel_setargs(L, static_cast<int>(commandLine.size()), commandLine.data(), 1);

    int code = 0;
    for (const std::string& library : arguments->libraries) {
        const std::string text = qmr::ReadLibraryText(library);
        const std::string chunk = "@" + library;
        Kel_marklibrary(L, chunk.c_str());
        if (Kel_runbuffer(L, text.data(), text.size(), chunk.c_str()) != 0) code = 1;
    }
    // The starter's debugger, when it asked for one: the game's own globals are those defined from here on.
    std::unique_ptr<qmr::DebugChannel> debugger;
    if (const char* socket = std::getenv(QMR_DEBUG_SOCKET_VARIABLE); socket && *socket) {
        debugger = std::make_unique<qmr::DebugChannel>();
        std::string reason;
        if (!debugger->open(L, socket, parent, reason)) {
            Kel_write(nullptr, reason.c_str(), KEL_OUTPUT_DEBUG);
            debugger.reset();
        } else if (const char* wait = std::getenv(QMR_DEBUG_WAIT_VARIABLE); wait && std::string(wait) == "1") {
            debugger->waitForGo();
        }
    }
    if (Kel_runfile(L, arguments->entry.c_str()) == 0) {
        if (Kel_callglobal(L, "入口") != 0) code = 1;
    } else {
        code = 1;
    }
    game.store(nullptr);
    debugger.reset();
    Kel_close(L);
    return code;
}
