// Find in files over 5,000 scripts of 20 KB, against `grep -rn` with the same fixed string
// over the same tree. Run by bench/find-bench, which prints the ratios.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Memory.h"
#include "search/FindInFiles.h"
#include "shared/Codec.h"

namespace {

// The program tunes its allocator at start; measure under the same settings.
const bool tuned = (qmr::tuneAllocator(), true);

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFileBytes = 20 * 1024;
constexpr std::size_t kHitsPerTree = 5000 / 4 * 3;

/// One script: dialect lines, Chinese and ASCII; every fourth file has three lines with
/// the text looked for. Half the files are GBK, half UTF-8, as projects hold them.
std::string scriptText(int seed) {
    std::string text;
    for (int line = 0; text.size() < kFileBytes; ++line) {
        if (seed % 4 == 0 && line % 97 == 5 && line < 250)
            text += "局部 角色" + std::to_string(line) + " = KEL引擎.quillmark(" + std::to_string(seed) + ")\n";
        else if (line % 3 == 0)
            text += "函数 更新" + std::to_string(line) + "(dt)\n";
        else
            text += "    如果 分数 > " + std::to_string(line) + " 则 输出(\"得分：\" .. 分数) 结束 -- comment\n";
    }
    text.resize(text.rfind('\n', kFileBytes - 1) + 1);
    return seed % 2 == 0 ? text : qmr::utf8ToGbk(text);
}

/// The tree, made once under the temporary folder and removed at the end.
struct Tree {
    std::string root;
    Tree() {
        char name[] = "/tmp/qmr-find-bench-XXXXXX";
        root = ::mkdtemp(name);
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = root + "/d" + std::to_string(f) + "/";
            std::filesystem::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                std::ofstream(folder + "s" + std::to_string(i) + ".lua", std::ios::binary)
                    << scriptText(f * kFilesPerFolder + i);
        }
    }
    ~Tree() { std::filesystem::remove_all(root); }
};

const Tree& tree() {
    static const Tree made;
    return made;
}

void runFind(benchmark::State& state, bool matchCase) {
    const Tree& t = tree();
    const qmr::FindOptions options{.text = "quillmark", .matchCase = matchCase};
    for (auto _ : state) {
        std::size_t hits = 0;
        // Until the last hit has reached its receiver, as a list would get it.
        qmr::findInFiles(t.root, options, [&](qmr::FileHits&& file) { hits += file.hits.size(); });
        if (hits != kHitsPerTree) state.SkipWithError("wrong number of hits");
    }
}

void FindInFiles(benchmark::State& state) { runFind(state, true); }
void FindInFilesIgnoringCase(benchmark::State& state) { runFind(state, false); }

void runGrep(benchmark::State& state, const char* flags) {
    const Tree& t = tree();
    // Into a file: grep stops at the first match when its output is /dev/null.
    const std::string out = t.root + ".grep-out";
    const std::string command = std::string("grep -rn") + flags + " quillmark '" + t.root + "' > '" + out + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
    }
    std::filesystem::remove(out);
}

void GrepFixed(benchmark::State& state) { runGrep(state, "F"); }
void GrepFixedIgnoringCase(benchmark::State& state) { runGrep(state, "Fi"); }

BENCHMARK(FindInFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(GrepFixed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(FindInFilesIgnoringCase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(GrepFixedIgnoringCase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
