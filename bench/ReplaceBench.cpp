// Text replace over a tree of 2,000 files of 50 KB, against `sed -i -E` with the same
// expression over the same tree. Run by bench/replace-bench, which prints the ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/RegExp.h"
#include "shared/Files.h"
#include "tools/BatchReplace.h"

namespace {

// The program tunes its allocator at start; measure under the same settings.
const bool tuned = (qmr::tuneAllocator(), true);

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFileBytes = 50 * 1024;

/// One file's text: script-like lines, Chinese and ASCII, every eighth with a match.
std::string fileText(int seed) {
    std::string text;
    for (int line = 0; text.size() < kFileBytes; ++line) {
        if (line % 8 == 0)
            text += "局部 角色" + std::to_string(line) + " = quill" + std::to_string(seed * 1000 + line) + "(x, y)\n";
        else
            text += "    如果 分数 > " + std::to_string(line) + " 则 输出(\"得分：\" .. 分数) 结束 -- comment\n";
    }
    // Whole lines only: a cut through a character would leave a file no editor wrote.
    text.resize(text.rfind('\n', kFileBytes - 1) + 1);
    return text;
}

/// The tree, made once; `restore` puts every file back as it was before a run.
struct Tree {
    std::string root;
    std::vector<std::pair<std::string, std::string>> files;

    Tree() {
        char name[] = "/tmp/qmr-replace-bench-XXXXXX";
        root = std::string(::mkdtemp(name)) + "/";
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = root + "d" + std::to_string(f) + "/";
            std::filesystem::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                files.emplace_back(folder + "f" + std::to_string(i) + ".txt", fileText(f * kFilesPerFolder + i));
        }
        restore();
    }
    ~Tree() { std::filesystem::remove_all(root); }
    void restore() const {
        for (const auto& [path, text] : files) std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
};

const Tree& tree() {
    static const Tree made;
    return made;
}

void BatchReplace(benchmark::State& state) {
    const Tree& t = tree();
    const qmr::RegExp regex("quill([0-9]+)", {.ignoreCase = false, .multiline = true, .global = true});
    for (auto _ : state) {
        state.PauseTiming();
        t.restore();
        ::sync();
        state.ResumeTiming();
        qmr::ReplaceCounts counts;
        qmr::FolderWalk walk(t.root, true);
        while (auto folder = walk.next()) {
            for (const std::string& file : qmr::matchingFiles(*folder, "*.txt"))
                counts.add(qmr::replaceInFile(file, regex, "feather$1", false));
            qmr::syncWrittenFiles(*folder);
        }
        if (counts.rewritten != kFolders * kFilesPerFolder) state.SkipWithError("not every file was rewritten");
    }
}

void SedReplace(benchmark::State& state) {
    const Tree& t = tree();
    const std::string command =
        "find '" + t.root + "' -name '*.txt' -type f -exec sed -i -E 's/quill([0-9]+)/feather\\1/g' {} +";
    for (auto _ : state) {
        state.PauseTiming();
        t.restore();
        ::sync();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("sed failed");
        // Until its files are on the disk, as the batch replace's are when it is done.
        qmr::syncWrittenFiles(t.root);
    }
}

BENCHMARK(BatchReplace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SedReplace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
