// `quillmoor check PROJECT` and `quillmoor run PROJECT [--frames N]`.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "build/EngineBridge.h"
#include "build/ProjectCheck.h"
#include "build/RunnerFile.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/Ini.h"
#include "platform/TimeText.h"
#include "project/Project.h"
#include "settings/AppState.h"

namespace qmr::cli {
namespace {

/// The check of a project as the workstation does it before a run; the libraries
/// to hand the runner and the required scripts come back through the arguments.
int checkProject(AppState& state, const std::string& folderArg, bool runMode, std::ostream& out,
                 std::ostream& err, std::int64_t& start, std::vector<std::string>& libraries,
                 std::vector<std::string>& required, ProjectInfo& info) {
    EngineCheck engine = CheckEngine(state.ProgramFolder);
    if (!engine.ok) {
        err << "quillmoor: " << engine.title << " " << terminalText(engine.text) << "\n";
        return kExitFailure;
    }
    state.engine = std::move(engine.engine);
    state.engineBridge.setEngine(state.engine.get());
    state.patterns.compile();
    // The runner works in the project folder, so every path it gets is absolute.
    std::string folder = std::filesystem::absolute(folderArg).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!isDirectory(folder)) {
        err << "quillmoor: 该工程不存在,请检查.. (" << folder << ")\n";
        return kExitFailure;
    }
    // A folder without a readable project file is no project (a FIFO or a file without
    // permission is named with its reason), whatever else it holds.
    if (const std::string refusal = notAProjectFolder(folder); !refusal.empty()) {
        err << "quillmoor: " << refusal << "\n";
        return kExitFailure;
    }
    readProjectFile(folder, info);
    if (runMode && info.type != kGameProject) {
        err << "quillmoor: 该工程不是游戏工程,不能运行: " << folder << "\n";
        return kExitFailure;
    }
    if (!isRegularFile(info.entryPath)) {
        err << "quillmoor: 入口文件 " << info.entryPath << " 不存在，请检查！\n";
        return kExitFailure;
    }
    auto write = [&out](const std::string& text, int kind) { out << outputLine(text, kind) << std::endl; };
    start = tickCount();
    write("程序调试开始...", kOutputDebug);
    state.engineBridge.Open();
    if (std::string error = state.engineBridge.CheckFile(info.entryPath); !error.empty()) {
        write(error, kOutputSyntax);
        return kExitFailure;
    }
    const auto bytes = readFileBytes(info.entryPath);
    const std::string text = bytes ? decodeText(*bytes).text : std::string();
    auto check = [&state](const std::string& path) { return state.engineBridge.CheckFile(path); };
    if (!ScanRequires(text, folder, state.patterns.RequirePattern, check, required, write)) return kExitFailure;
    if (!runMode) {
        write("程序调试结束,共耗时 " + secondsText(tickCount() - start) + " 秒", kOutputDebug);
        return kExitOk;
    }
    // The project's libraries that are in the program's "lib" folder, in list order.
    const std::string list = readIni(projectFilePath(folder), kConfigSection, project_key::Libraries);
    std::size_t from = 0;
    while (from < list.size()) {
        std::size_t end = list.find('$', from);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(from, end - from);
        from = end + 1;
        if (!name.empty() && isRegularFile(state.ProgramFolder + "lib/" + name))
            libraries.push_back(state.ProgramFolder + "lib/" + name);
    }
    return -1;  // go on and run
}

/// The runner of `quillmoor run`, for the signal handler.
volatile pid_t runningChild = 0;
volatile sig_atomic_t endingSignal = 0;

/// Ending `quillmoor run` ends its game too.
void stopChildOnSignal(int signalNumber) {
    endingSignal = signalNumber;
    if (runningChild > 0) ::kill(runningChild, SIGKILL);
}

}  // namespace

int runCheck(AppState& state, const Args& operands, std::ostream& out, std::ostream& err) {
    std::int64_t start = 0;
    std::vector<std::string> libraries, required;
    ProjectInfo info;
    const int code = checkProject(state, operands[0], false, out, err, start, libraries, required, info);
    return code < 0 ? kExitOk : code;
}

int runRun(AppState& state, const Args& operands, std::ostream& out, std::ostream& err) {
    std::string project, frames;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (operands[i] == "--frames" && i + 1 < operands.size()) frames = operands[++i];
        else if (project.empty()) project = operands[i];
        else {
            err << "usage: quillmoor run PROJECT [--frames N]\n";
            return kExitUsage;
        }
    }
    std::int64_t start = 0;
    std::vector<std::string> libraries, required;
    ProjectInfo info;
    const int code = checkProject(state, project, true, out, err, start, libraries, required, info);
    if (code >= 0) return code;
    out.flush();
    const std::string runner = state.ProgramFolder + "qmr-runner";
    const std::string libraryField = joinPaths(libraries), requireField = joinPaths(required);
    const int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction stop {}, previous[3] {};
    stop.sa_handler = stopChildOnSignal;
    sigemptyset(&stop.sa_mask);
    // The handlers come before the child exists; the child is only known to them
    // once fork has told us its number, so a signal in between is caught below.
    for (int i = 0; i < 3; ++i) ::sigaction(endingSignals[i], &stop, &previous[i]);
    endingSignal = 0;
    pid_t child = ::fork();
    if (child == 0) {
        for (int i = 0; i < 3; ++i) ::sigaction(endingSignals[i], &previous[i], nullptr);
        if (!frames.empty()) ::setenv("QMR_FRAMES", frames.c_str(), 1);
        const char* args[] = {runner.c_str(), info.entryPath.c_str(), "stdout", libraryField.c_str(),
                              info.folder.c_str(), requireField.c_str(), nullptr};
        ::execv(runner.c_str(), const_cast<char* const*>(args));
        std::perror("quillmoor: cannot start the runner");
        std::_Exit(127);
    }
    runningChild = child;
    if (child > 0 && endingSignal != 0) ::kill(child, SIGKILL);
    int status = 0;
    pid_t waited = -1;
    if (child > 0)
        do waited = ::waitpid(child, &status, 0);
        while (waited < 0 && errno == EINTR);
    runningChild = 0;
    for (int i = 0; i < 3; ++i) ::sigaction(endingSignals[i], &previous[i], nullptr);
    if (waited < 0) {
        err << "quillmoor: cannot start the runner\n";
        return kExitFailure;
    }
    if (WIFSIGNALED(status) && endingSignal == 0)
        out << outputLine(signalEndText(WTERMSIG(status)), kOutputCompile) << std::endl;
    out << outputLine("程序调试结束,共耗时 " + secondsText(tickCount() - start) + " 秒", kOutputDebug) << std::endl;
    if (endingSignal != 0) {
        // Ended from outside: end the way that signal ends a program.
        out.flush();
        ::signal(endingSignal, SIG_DFL);
        ::raise(endingSignal);
    }
    // The game's own exit status; a game ended by a signal gives 128 + its number, as a shell does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace qmr::cli
