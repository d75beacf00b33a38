// Loading a library of 10,000 commands (read, unpack, unscramble, parse) against one
// plain pass of the comment pattern over the same text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "platform/Memory.h"
#include "library/LibraryFile.h"
#include "library/LibraryFormat.h"
#include "platform/Files.h"
#include "settings/AppState.h"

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

}  // namespace
