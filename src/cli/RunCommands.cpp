// `quillmoor check PROJECT`, `quillmoor run PROJECT [--frames N] [--timeout SECONDS] [--debug] [--break FILE:LINE ...] [-- ARGUMENT ...]`
// and `quillmoor publish PROJECT [-o FILE.qlb]`.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "run/EngineBridge.h"
#include "script/SharedPatterns.h"
#include "publish/GamePublish.h"
#include "run/LibraryCompiler.h"
#include "publish/ProjectBuild.h"
#include "run/ProjectRun.h"
#include "run/RunnerLaunch.h"
#include "run/RunnerFile.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/DebugConsole.h"
#include "run/DebugSession.h"
#include "library/LibraryFile.h"
#include "library/LibraryFormat.h"
#include "project/Project.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr::cli {
namespace {

/// Makes `folderArg` the project to check: the engine ready, the folder a project
/// folder of the right type with its entry file. Problems go to `err`; returns
/// the project (its folder absolute) or nullopt.
std::optional<ProjectInfo> prepareProject(ProjectTools& tools, const std::string& folderArg, bool runMode,
                                          std::ostream& err) {
    EngineCheck engine = CheckEngine(tools.programFolder);
    if (!engine.ok) {
        err << "quillmoor: " << engine.title << " " << terminalText(engine.text) << "\n";
        return std::nullopt;
    }
    tools.engine.engine = std::move(engine.engine);
    tools.engine.engineBridge.setEngine(tools.engine.engine.get());
    tools.patterns.compile();
    // The runner works in the project folder, so every path it gets is absolute.
    std::string folder = std::filesystem::absolute(folderArg).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!isDirectory(folder)) {
        err << "quillmoor: 该工程不存在,请检查.. (" << folder << ")\n";
        return std::nullopt;
    }
    // A folder without a readable project file is no project (a FIFO or a file without
    // permission is named with its reason), whatever else it holds.
    if (const std::string refusal = notAProjectFolder(folder); !refusal.empty()) {
        err << "quillmoor: " << refusal << "\n";
        return std::nullopt;
    }
    ProjectInfo info;
    readProjectFile(folder, info);
    if (runMode && info.type != ProjectType::Game) {
        err << "quillmoor: 该工程不是游戏工程,不能运行: " << folder << "\n";
        return std::nullopt;
    }
    if (const std::string problem = entryFileProblem(info.entryPath); !problem.empty()) {
        err << "quillmoor: " << problem << "\n";
        return std::nullopt;
    }
    tools.engine.engineBridge.Open();
    return info;
}

constexpr const char* kPublishUsage = "usage: quillmoor publish PROJECT [-o FILE.qlb]\n";
constexpr const char* kRunUsage =
    "usage: quillmoor run PROJECT [--frames N] [--timeout SECONDS] [--debug] [--break FILE:LINE ...] [-- ARGUMENT ...]\n";
/// How long `quillmoor run --break` tries to reach the runner's debug channel.
constexpr int kConnectMilliseconds = 10000;

OutputSink writeTo(std::ostream& out) {
    return [&out](const std::string& text, int kind) { out << outputLine(text, kind) << std::endl; };
}

/// The runner of `quillmoor run`, for the signal handler.
volatile pid_t runningChild = 0;
volatile sig_atomic_t endingSignal = 0;

/// Ending `quillmoor run` ends its game too.
void stopChildOnSignal(int signalNumber) {
    endingSignal = signalNumber;
    if (runningChild > 0) ::kill(runningChild, SIGKILL);
}

/// Waits for `child` to end until `deadline`: its number once it has ended (`status` set), 0
/// when it still runs at the deadline, -1 when it cannot be waited for.
pid_t waitUntil(pid_t child, int& status, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const pid_t waited = ::waitpid(child, &status, WNOHANG);
        if (waited != 0 && !(waited < 0 && errno == EINTR)) return waited;
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

/// Publishes a checked game project into its folder "编译", printing the lines the
/// workstation shows.
int publishGame(ProjectTools& tools, const ProjectInfo& info, std::ostream& out, std::ostream& err) {
    const OutputSink sink = writeTo(out);
    ProjectRun check(tools.engine.engineBridge, tools.patterns.RequirePattern, sink);
    // The libraries the project lists, as the workstation loads them when it opens it.
    std::vector<LibraryFile> libraries;
    for (const std::string& path : projectLibraries(tools.programFolder, info.folder))
        libraries.push_back(ParseLibrary(path, ReadLibraryText(path), tools.patterns));
    const PublishRequest request{tools.programFolder, info.folder, info.name, info.entryPath, &libraries};
    const auto checkProject = [&](CheckMode mode) {
        return check.ProjectCheck({info.folder, info.entryPath, {}, {}}, mode);
    };
    switch (checkAndPublish(checkProject, request, tools.patterns, sink)) {
        case PublishResult::Done:
            out << publishFolderOf(info.folder) << std::endl;
            return kExitOk;
        case PublishResult::PackerMissing:
            err << "quillmoor: " << terminalText(kPackerMissingText) << kPackerName << "\n";
            return kExitFailure;
        case PublishResult::Failed: break;
    }
    return kExitFailure;
}

}  // namespace

int runCheck(ProjectTools& tools, const Args& operands, std::ostream& out, std::ostream& err) {
    const auto info = prepareProject(tools, operands[0], false, err);
    if (!info) return kExitFailure;
    // The command line has no current page: the entry file's requires are followed.
    ProjectRun check(tools.engine.engineBridge, tools.patterns.RequirePattern, writeTo(out));
    const bool passed = check.ProjectCheck({info->folder, info->entryPath, {}, {}}, CheckMode::Report);
    return passed ? kExitOk : kExitFailure;
}

int runPublish(ProjectTools& tools, const Args& operands, std::ostream& out, std::ostream& err) {
    std::string project, target;
    bool extra = false;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (operands[i] == "-o" && i + 1 < operands.size()) target = operands[++i];
        else if (project.empty()) project = operands[i];
        else extra = true;
    }
    if (project.empty() || extra) {
        err << kPublishUsage;
        return kExitUsage;
    }
    const auto info = prepareProject(tools, project, false, err);
    if (!info) return kExitFailure;
    if (info->type == ProjectType::Game) {
        if (!target.empty()) {
            err << "quillmoor: -o is for a library project; a game is published into its folder \""
                << kPublishFolderName << "\"\n";
            return kExitUsage;
        }
        return publishGame(tools, *info, out, err);
    }
    if (info->type != ProjectType::Library) {
        err << "quillmoor: 该工程既不是游戏工程也不是支持库工程: " << info->folder << "\n";
        return kExitFailure;
    }
    if (target.empty()) {
        err << "quillmoor: a library project needs -o FILE.qlb\n" << kPublishUsage;
        return kExitUsage;
    }
    const OutputSink sink = writeTo(out);
    ProjectRun check(tools.engine.engineBridge, tools.patterns.RequirePattern, sink);
    const auto checkProject = [&](CheckMode mode) {
        return check.ProjectCheck({info->folder, info->entryPath, {}, {}}, mode);
    };
    // The command line has no current page: the entry file is the library.
    const auto entryText = [&]() -> std::optional<std::string> {
        std::string reason;
        const auto bytes = readFileBytes(info->entryPath, &reason);
        if (!bytes) {
            err << "quillmoor: cannot read " << info->entryPath << ": " << reason << "\n";
            return std::nullopt;
        }
        return decodeText(*bytes).text;
    };
    // A name typed without the extension gets it, as the save dialog gives it.
    const std::string file = withDefaultExtension(target, kLibraryExtension);
    const bool written = checkAndCompileLibrary(checkProject, entryText, [&] { return file; }, sink);
    return written ? kExitOk : kExitFailure;
}

int runRun(ProjectTools& tools, const Args& operands, std::ostream& out, std::ostream& err) {
    std::string project;
    // The options that take a whole number: their values as given, or nullopt when not given.
    struct CountOption {
        const char* name;
        long most;
        const char* unit;
        std::optional<std::string> given;
    } frames{"--frames", kMaxFrameLimit, "帧数", {}}, timeout{"--timeout", kMaxTimeoutSeconds, "秒数", {}};
    std::vector<std::string> gameArguments;
    std::vector<DebugBreakpoint> breakpoints;
    bool debugging = false;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (operands[i] == "--") {
            gameArguments.assign(operands.begin() + static_cast<std::ptrdiff_t>(i) + 1, operands.end());
            break;
        }
        if (operands[i] == "--debug") {
            debugging = true;
            continue;
        }
        if (operands[i] == "--break") {
            auto place = i + 1 < operands.size() ? parseBreakpointPlace(operands[i + 1]) : std::nullopt;
            if (!place) {
                err << "quillmoor: --break 应为 脚本:行号（如 Game.lua:12）"
                    << (i + 1 < operands.size() ? "，实际是 \"" + operands[i + 1] + "\"" : std::string()) << "\n"
                    << kRunUsage;
                return kExitUsage;
            }
            // Paths as the project writes them: forward slashes, from the project folder.
            std::replace(place->path.begin(), place->path.end(), '\\', '/');
            while (place->path.starts_with("./")) place->path.erase(0, 2);
            breakpoints.push_back(*place);
            debugging = true;
            ++i;
            continue;
        }
        CountOption* option = operands[i] == frames.name ? &frames : operands[i] == timeout.name ? &timeout : nullptr;
        if (option && i + 1 < operands.size()) {
            option->given = operands[++i];
        } else if (option) {
            err << "quillmoor: " << option->name << " 后面缺少" << option->unit << "\n" << kRunUsage;
            return kExitUsage;
        } else if (project.empty()) {
            project = operands[i];
        } else {
            err << kRunUsage;
            return kExitUsage;
        }
    }
    if (project.empty()) {
        err << kRunUsage;
        return kExitUsage;
    }
    if (debugging && timeout.given) {
        // A game stopped at a breakpoint waits for its user, not for a clock.
        err << "quillmoor: --break 和 --debug 不能与 --timeout 同时使用\n" << kRunUsage;
        return kExitUsage;
    }
    long timeoutSeconds = 0;
    for (CountOption* option : {&frames, &timeout}) {
        if (!option->given) continue;
        const auto value = parseWholeNumber(*option->given, 1, option->most);
        if (!value) {
            err << "quillmoor: " << option->name << " 应为 1 到 " << option->most << " 之间的整数（" << option->unit
                << "），实际是 \"" << *option->given << "\"\n"
                << kRunUsage;
            return kExitUsage;
        }
        if (option == &timeout) timeoutSeconds = *value;
    }
    const auto info = prepareProject(tools, project, true, err);
    if (!info) return kExitFailure;
    // A breakpoint is set all the same: the game may make the script; said now, it is no mystery later.
    for (const DebugBreakpoint& b : breakpoints)
        if (!isRegularFile(info->folder + "/" + b.path))
            err << "quillmoor: --break " << b.path << ":" << b.line << ": 工程里没有这个脚本\n";
    ProjectRun run(tools.engine.engineBridge, tools.patterns.RequirePattern, writeTo(out));
    if (!run.ProjectCheck({info->folder, info->entryPath, {}, {}}, CheckMode::Run)) return kExitFailure;
    RunnerArguments arguments = run.runnerArguments(projectLibraries(tools.programFolder, info->folder));
    arguments.gameArguments = gameArguments;
    out.flush();
    // A debugged game's channel: a socket in a folder of this user's alone.
    std::optional<DebugSocketFolder> debugFolder;
    if (debugging) {
        debugFolder.emplace();
        if (debugFolder->socketPath().empty()) {
            err << "quillmoor: " << debugFolder->reason() << "\n";
            return kExitFailure;
        }
    }
    // The game sees the frame limit through its environment; this process keeps its own.
    const RunnerLaunch launch = runnerLaunch(arguments,
                                             {tools.programFolder, {}, frames.given, false,
                                              debugFolder ? debugFolder->socketPath() : "", debugFolder.has_value()},
                                             currentEnvironment());
    std::vector<const char*> argv{launch.program.c_str()};
    for (const std::string& a : launch.arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::vector<const char*> envp;
    for (const std::string& e : launch.environment) envp.push_back(e.c_str());
    envp.push_back(nullptr);
    const int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction stop {}, previous[3] {};
    stop.sa_handler = stopChildOnSignal;
    sigemptyset(&stop.sa_mask);
    // The handlers come before the child exists; the child is only known to them
    // once the spawn has told us its number, so a signal in between is caught below.
    for (int i = 0; i < 3; ++i) ::sigaction(endingSignals[i], &stop, &previous[i]);
    endingSignal = 0;
    // posix_spawn starts the runner without copying this process (a fork would),
    // and the child's exec puts the ending signals back to their defaults.
    pid_t child = -1;
    if (::posix_spawn(&child, launch.program.c_str(), nullptr, nullptr, const_cast<char* const*>(argv.data()),
                      const_cast<char* const*>(envp.data())) != 0)
        child = -1;
    runningChild = child;
    if (child > 0 && endingSignal != 0) ::kill(child, SIGKILL);
    // The check's engine is done with: it goes while the game starts rather than after it.
    tools.engine.engineBridge.setEngine(nullptr);
    tools.engine.engine.reset();
    int status = 0;
    pid_t waited = -1;
    bool timedOut = false;
    bool quit = false;
    if (child > 0 && debugFolder) {
        DebugSession session;
        std::string reason;
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectMilliseconds);
        siginfo_t ended{};
        // The runner listens once it has started: until then, and while it runs, try again.
        while (!session.connect(debugFolder->socketPath(), reason) && Clock::now() < deadline &&
               ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (session.connected())
            runDebugConsole(session, breakpoints, info->folder, std::cin, out, [&] {
                quit = true;
                ::kill(child, SIGKILL);
            });
        else
            err << "quillmoor: " << reason << "\n";
    }
    if (child > 0 && timeoutSeconds > 0) {
        using Clock = std::chrono::steady_clock;
        waited = waitUntil(child, status, Clock::now() + std::chrono::seconds(timeoutSeconds));
        if (waited == 0) {
            // Time is up: the game says where it is and ends; one waiting inside a C function cannot.
            timedOut = true;
            ::kill(child, SIGUSR1);
            waited = waitUntil(child, status, Clock::now() + std::chrono::milliseconds(kStopGraceMilliseconds));
            if (waited == 0) ::kill(child, SIGKILL);
        }
    }
    if (child > 0 && waited <= 0)
        do waited = ::waitpid(child, &status, 0);
        while (waited < 0 && errno == EINTR);
    runningChild = 0;
    for (int i = 0; i < 3; ++i) ::sigaction(endingSignals[i], &previous[i], nullptr);
    if (waited < 0) {
        err << "quillmoor: cannot start the runner\n";
        return kExitFailure;
    }
    if (timedOut)
        out << outputLine("游戏运行超过 " + std::to_string(timeoutSeconds) + " 秒（--timeout），已停止", kOutputCompile)
            << std::endl;
    else if (WIFSIGNALED(status) && endingSignal == 0 && !quit)
        out << outputLine(signalEndText(WTERMSIG(status)), kOutputCompile) << std::endl;
    run.writeEndLine();
    if (endingSignal != 0) {
        // Ended from outside: end the way that signal ends a program.
        out.flush();
        ::signal(endingSignal, SIG_DFL);
        ::raise(endingSignal);
    }
    if (timedOut) return kExitTimedOut;
    if (quit) return kExitOk;
    // The game's own exit status; a game ended by a signal gives 128 + its number, as a shell does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace qmr::cli
