// The command line's own start-up: `quillmoor run --frames 1` of a trivial game
// against the runner started directly with the same arguments, interleaved in one
// run so that both meet the same machine. Counters: the medians in milliseconds and
// what `quillmoor run` adds (goal: at most 15 ms); `quillmoor --version` alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "run/RunnerArguments.h"
#include "shared/Codec.h"
#include "shared/Files.h"

#ifndef QMR_PROGRAM_DIR_FOR_BENCH
#define QMR_PROGRAM_DIR_FOR_BENCH ""
#endif

extern char** environ;

namespace {

/// A copy of the program folder's headless part, and a game that ends at once.
struct Setup {
    std::string folder;
    Setup() {
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path().string() + "/qmr-bench-startup/";
        fs::remove_all(folder);
        fs::create_directories(folder + "lib");
        fs::create_directories(folder + "game");
        const fs::path built(QMR_PROGRAM_DIR_FOR_BENCH);
        for (const char* f : {"quillmoor", "libkel.so", "qmr-runner", "lib/core.qlb"})
            fs::copy_file(built / f, folder + f);
        qmr::writeFileAtomic(folder + "game/Project.qmp",
                             qmr::utf8ToGbk("[配置]\r\n工程名称=g\r\n工程类型=1\r\n入口文件=main.lua\r\n依赖库=core.qlb$\r\n"));
        qmr::writeFileAtomic(folder + "game/main.lua", qmr::utf8ToGbk("函数 入口()\n  打印(\"开始\")\n结束\n"));
    }
};

const Setup& setup() {
    static Setup s;
    return s;
}

/// Milliseconds from starting `argv` until it has ended, its output discarded;
/// negative when it could not start or did not succeed.
double timed(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) ::waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (pid == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

void quillmoorRunAgainstTheRunner(benchmark::State& state) {
    const std::string folder = setup().folder;
    ::setenv("QMR_FRAMES", "1", 1);
    const std::vector<std::string> viaCommandLine{folder + "quillmoor", "run", folder + "game", "--frames", "1"};
    qmr::RunnerArguments arguments;
    arguments.entry = folder + "game/main.lua";
    arguments.libraries = {folder + "lib/core.qlb"};
    arguments.projectFolder = folder + "game";
    std::vector<std::string> direct{folder + "qmr-runner"};
    for (const std::string& a : arguments.toList()) direct.push_back(a);
    const std::vector<std::string> version{folder + "quillmoor", "--version"};
    std::vector<double> run, runner, versionOnly;
    for (auto _ : state) {
        run.push_back(timed(viaCommandLine));
        runner.push_back(timed(direct));
        versionOnly.push_back(timed(version));
        if (run.back() < 0 || runner.back() < 0 || versionOnly.back() < 0) {
            state.SkipWithError("a run failed");
            return;
        }
    }
    state.counters["quillmoor_run_ms"] = median(run);
    state.counters["runner_ms"] = median(runner);
    state.counters["added_ms"] = median(run) - median(runner);
    state.counters["version_ms"] = median(versionOnly);
}
BENCHMARK(quillmoorRunAgainstTheRunner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

}  // namespace
