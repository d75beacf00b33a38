// Converting a tree of 10 MB of Lua scripts to the dialect with `quillmoor convert`, against
// `sed` applying the same keyword table with word boundaries to the same tree, in one run.
// Run by bench/convert-lua-bench, which prints the ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "script/DialectConverter.h"
#include "shared/DialectKeywords.h"
#include "shared/Files.h"

#ifndef QMR_PROGRAM_DIR_FOR_BENCH
#define QMR_PROGRAM_DIR_FOR_BENCH ""
#endif

namespace {

namespace fs = std::filesystem;

// The program tunes its allocator at start; measure under the same settings.
const bool tuned = (qmr::tuneAllocator(), true);

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 25;
constexpr std::size_t kFileBytes = 20 * 1024;

/// One script of about 20 KB in UTF-8: functions full of keywords, with Chinese comments and
/// strings (that hold keywords too), as a game's scripts look.
std::string scriptText(int seed) {
    std::string text = "-- 第 " + std::to_string(seed) + " 个脚本：角色、地图与得分\n";
    for (int f = 0; text.size() < kFileBytes; ++f) {
        const std::string n = std::to_string(seed * 1000 + f);
        text += "local function move_" + n + "(x, y, 角色)\n"
                "  -- 移动角色 end if then\n"
                "  if x > " + n + " and not y then\n"
                "    return \"结束了 end\", nil\n"
                "  elseif y == nil or x == 0 then\n"
                "    for i = 1, 10 do x = x + i end\n"
                "  else\n"
                "    while x > 0 do x = x - 1 end\n"
                "  end\n"
                "  repeat y = y + 1 until y > 10 or 角色.死亡 == true\n"
                "  local t = {名字 = '勇者', 分数 = x * 2, ok = false}\n"
                "  for k, v in pairs(t) do if v == nil then break end end\n"
                "  return x ~= false, t\n"
                "end\n\n";
    }
    return text;
}

/// The tree of sources, made once, and the folder the results go to.
struct Tree {
    std::string root, source, output;
    std::vector<std::pair<std::string, std::string>> files;  // path under source, text
    std::size_t bytes = 0;

    Tree() {
        char name[] = "/tmp/qmr-convert-lua-bench-XXXXXX";
        root = std::string(::mkdtemp(name)) + "/";
        source = root + "src/";
        output = root + "out/";
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = "d" + std::to_string(f) + "/";
            fs::create_directories(source + folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                files.emplace_back(folder + "s" + std::to_string(i) + ".lua", scriptText(f * kFilesPerFolder + i));
                bytes += files.back().second.size();
            }
        }
        for (const auto& [path, text] : files) std::ofstream(source + path, std::ios::binary) << text;
        std::ofstream(root + "keywords.sed") << sedScript();
    }
    ~Tree() { fs::remove_all(root); }

    /// The keyword table as sed commands: "s/\bend\b/结束/g", one a line.
    static std::string sedScript() {
        std::string script;
        for (const qmr::DialectKeyword& k : qmr::kDialectKeywords)
            if (!k.lua.empty() && k.lua != k.word && qmr::findDialectKeyword(k.word) == &k)
                script += "s/\\b" + std::string(k.lua) + "\\b/" + std::string(k.word) + "/g\n";
        return script;
    }

    /// An empty output folder, or with `withSources` a copy of the sources, with nothing of
    /// the last run waiting to be written.
    void prepareOutput(bool withSources) const {
        fs::remove_all(output);
        if (withSources) fs::copy(source, output, fs::copy_options::recursive);
        else fs::create_directories(output);
        ::sync();
    }
};

const Tree& tree() {
    static const Tree made;
    return made;
}

/// Runs `command` once per iteration, each from a fresh output folder (empty, or a copy of
/// the sources for a command that rewrites files in place) and until its files are on the disk.
void runCommand(benchmark::State& state, const std::string& command, bool inPlace) {
    const Tree& t = tree();
    for (auto _ : state) {
        state.PauseTiming();
        t.prepareOutput(inPlace);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
        qmr::syncWrittenFiles(t.output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}

void QuillmoorConvert(benchmark::State& state) {
    const Tree& t = tree();
    const std::string quillmoor = (fs::path(QMR_PROGRAM_DIR_FOR_BENCH) / "quillmoor").string();
    runCommand(state, "'" + quillmoor + "' convert --to-dialect '" + t.source + "' -o '" + t.output + "' >/dev/null",
               false);
}

void SedConvert(benchmark::State& state) {
    const Tree& t = tree();
    // sed at its fastest: bytes, not characters, and few processes, each rewriting many files
    // in place in a copy of the sources made before the clock starts.
    runCommand(state, "find '" + t.output + "' -name '*.lua' -type f -exec env LC_ALL=C sed -i -f '" + t.root +
                          "keywords.sed' {} +",
               true);
}

/// The converter alone, on texts in memory: what the command line adds on top is files.
void ConvertInMemory(benchmark::State& state) {
    const Tree& t = tree();
    for (auto _ : state)
        for (const auto& file : t.files) {
            const qmr::ConvertResult r = qmr::convertScript(file.second, qmr::ConvertDirection::ToDialect);
            if (!r.ok) state.SkipWithError("a script did not convert");
            benchmark::DoNotOptimize(r.text.data());
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
}

BENCHMARK(QuillmoorConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SedConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ConvertInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
