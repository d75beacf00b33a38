// Loading a library of 10,000 commands (read, unpack, unscramble, parse) against one
// plain pass of the comment pattern over the same text; and a library of 4,000 commands
// whose two groups alternate, loaded into the completion lists and into the workstation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QTreeWidget>

#include <filesystem>
#include <string>

#include "BenchApplication.h"
#include "app/AppState.h"
#include "app/Program.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "library/CompletionLists.h"
#include "library/LibraryFile.h"
#include "library/LibraryFormat.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "platform/Memory.h"

namespace {

// The program tunes its allocator at start; measure under the same settings.
const bool tuned = (qmr::tuneAllocator(), true);

std::string libraryText() {
    std::string text = "--&基准库&1.0&一万个命令\\n用于测速\r\n";
    for (int i = 0; i < 10000; ++i) {
        const std::string n = std::to_string(i);
        const std::string group = (i % 3 == 0) ? "1*对象" + std::to_string(i / 30) : "0*方法组" + std::to_string(i / 50);
        text += "--*" + group + "*命令" + n + "*i参数一,s参数二○*b成功与否*第 " + n + " 个命令的说明\r\n";
        text += "函数 命令" + n + "(参数一, 参数二) 如果 参数一 则 返回 真 结束 返回 假 结束 -- 行尾注释\r\n";
        if (i % 100 == 0) text += "--*2*常量" + n + "*" + n + "\r\n--[[ 块注释\r\n第二行 --]]\r\n";
    }
    return text;
}

const qmr::SharedPatterns& patterns() {
    static const qmr::SharedPatterns p = [] {
        qmr::SharedPatterns compiled;
        compiled.compile();
        return compiled;
    }();
    return p;
}

void loadLibrary(benchmark::State& state) {
    const std::string text = libraryText();
    char path[] = "/tmp/qmr-bench-lib-XXXXXX";
    ::close(::mkstemp(path));
    qmr::writeFileAtomic(path, qmr::MakeLibraryBytes(text));
    for (auto _ : state) {
        qmr::LibraryFile lib =
            qmr::ParseLibrary(path, qmr::ReadLibraryText(path), patterns(), qmr::Utf8::Valid);
        if (lib.commands.size() != 10000) state.SkipWithError("wrong command count");
        benchmark::DoNotOptimize(lib);
    }
    ::unlink(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(loadLibrary)->Unit(benchmark::kMillisecond);

void commentPatternPass(benchmark::State& state) {
    const std::string text = libraryText();
    for (auto _ : state) benchmark::DoNotOptimize(patterns().CommentPattern.execute(text).count());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(commentPatternPass)->Unit(benchmark::kMillisecond);

// The two halves of loading, to see where time goes.
void partReadLibraryText(benchmark::State& state) {
    const std::string bytes = qmr::MakeLibraryBytes(libraryText());
    for (auto _ : state) benchmark::DoNotOptimize(qmr::libraryTextFromBytes(bytes));
}
BENCHMARK(partReadLibraryText)->Unit(benchmark::kMillisecond);

void partParseLibrary(benchmark::State& state) {
    const std::string text = libraryText();
    for (auto _ : state) benchmark::DoNotOptimize(qmr::ParseLibrary("x", text, patterns(), qmr::Utf8::Valid));
}
BENCHMARK(partParseLibrary)->Unit(benchmark::kMillisecond);

// Every command reopens its group, which lists all of its commands again: 4,000
// commands would give 8 million items, so each group is listed once; 440 give 97,240,
// the most shown in full.
std::string interleavedText(int count) {
    std::string text = "--&交错库&1.0&两个分组交替出现\r\n";
    for (int i = 0; i < count; ++i)
        text += std::string("--*0*") + (i % 2 ? "乙组" : "甲组") + "*命令" + std::to_string(i) + "*n*n*\r\n";
    return text;
}

/// A program folder with interleaved libraries of 4,000 and 440 commands, and a project
/// for each that lists it.
struct InterleavedSetup {
    std::string folder;
    InterleavedSetup() {
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path().string() + "/qmr-bench-interleaved/";
        fs::remove_all(folder);
        fs::create_directories(folder + "lib");
        for (int count : {4000, 440}) {
            const std::string name = std::to_string(count);
            fs::create_directories(folder + name);
            qmr::writeFileAtomic(folder + "lib/" + name + ".qlb", qmr::MakeLibraryBytes(interleavedText(count)));
            qmr::writeFileAtomic(folder + name + "/Project.qmp",
                                 qmr::utf8ToGbk("[配置]\r\n工程名称=g\r\n工程类型=1\r\n入口文件=main.lua\r\n依赖库=" +
                                                name + ".qlb$\r\n"));
            qmr::writeFileAtomic(folder + name + "/main.lua", "x = 1\r\n");
        }
    }
    ~InterleavedSetup() { std::filesystem::remove_all(folder); }
};

const InterleavedSetup& interleaved() {
    static InterleavedSetup s;
    return s;
}

// Read, parse and feed the completion lists, as loading does without the tree.
void loadInterleavedLibrary(benchmark::State& state) {
    const std::string path = interleaved().folder + "lib/" + std::to_string(state.range(0)) + ".qlb";
    for (auto _ : state) {
        qmr::LibraryFile lib = qmr::ParseLibrary(path, qmr::ReadLibraryText(path), patterns(), qmr::Utf8::Valid);
        if (lib.groupsShownOnce != (state.range(0) == 4000)) state.SkipWithError("groups listed otherwise");
        qmr::CompletionLists lists;
        qmr::addLibraryToCompletion(lists, lib);
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(loadInterleavedLibrary)->Arg(4000)->Arg(440)->Unit(benchmark::kMillisecond);

// The project's libraries loaded into the workstation: tree, completion and the list.
void openInterleavedInWorkstation(benchmark::State& state) {
    qmr::bench::application();
    qmr::kit::setEffectsEnabled(false);
    qmr::AppState appState(interleaved().folder);
    qmr::ScriptedDialogService dialogs;
    qmr::Program program(appState, dialogs);
    program.EndProgram = [] {};
    program.StartUp();
    program.workstation()->setLiveWindowFlag(false);
    program.projects().OpenProject(interleaved().folder + std::to_string(state.range(0)));
    for (auto _ : state) {
        program.libraries().clear();
        program.libraries().LoadProjectLibraries();
        if (program.workstation()->libraryTree()->topLevelItemCount() != 1) state.SkipWithError("not loaded");
    }
}
BENCHMARK(openInterleavedInWorkstation)->Arg(4000)->Arg(440)->Unit(benchmark::kMillisecond);

}  // namespace
