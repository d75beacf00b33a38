// The debug runner: runs a project's libraries and scripts on the engine beside it,
// the game's output going out as tagged lines on standard output. Its command line
// is `RunnerArguments`'.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "build/ProjectCheck.h"
#include "build/RunnerArguments.h"
#include "kel.h"
#include "library/LibraryFormat.h"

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
    if (const char* named = std::getenv("QMR_PARENT_PID"); named && *named) parent = std::atoi(named);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 1;
    const std::string& folder = arguments->projectFolder;
    // A game finds its pictures and data by paths relative to its project.
    if (::chdir(folder.c_str()) != 0) {
        Kel_write(nullptr, ("工程目录无法进入: " + folder).c_str(), KEL_OUTPUT_DEBUG);
        return 1;
    }
    lua_State* L = Kel_newstate();
    if (!L) {
        Kel_write(nullptr, "引擎无法创建运行环境(内存不足)", KEL_OUTPUT_RUNTIME_ERROR);
        return 1;
    }
    Kel_openlibs(L);
    // require finds the project's scripts by name, and each checked script under
    // every name the check accepted for it.
    Kel_setpath(L, folder.c_str());
    for (const std::string& path : arguments->required)
        for (const std::string& name : qmr::requireNamesOf(folder, path)) Kel_preload(L, name.c_str(), path.c_str());
    // arg as the stand-alone interpreter gives it: the runner, the script, its arguments.
    std::vector<const char*> commandLine{argv[0], arguments->entry.c_str()};
    for (const std::string& a : arguments->gameArguments) commandLine.push_back(a.c_str());
    Kel_setargs(L, static_cast<int>(commandLine.size()), commandLine.data(), 1);

    int code = 0;
    for (const std::string& library : arguments->libraries) {
        const std::string text = qmr::ReadLibraryText(library);
        if (Kel_runbuffer(L, text.data(), text.size(), ("@" + library).c_str()) != 0) code = 1;
    }
    if (Kel_runfile(L, arguments->entry.c_str()) != 0) {
        Kel_close(L);
        return 1;
    }
    if (Kel_callglobal(L, "入口") != 0) code = 1;
    Kel_close(L);
    return code;
}
