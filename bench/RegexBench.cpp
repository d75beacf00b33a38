// Speed of the completion pattern over a completion list of 5,000 lines.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Memory.h"
#include "platform/Pinyin.h"
#include "platform/RegExp.h"

namespace {

// The program tunes its allocator at start; measure under the same settings.
const bool tuned = (qmr::tuneAllocator(), true);

/// A list text like the completion lists: "abbreviation★word" per line.
std::string makeList(int lines) {
    static const char* words[] = {"创建", "函数", "窗口", "精灵", "按钮", "音效", "地图", "角色",
                                  "移动", "碰撞", "绘制", "文本", "图片", "时间", "随机", "列表"};
    std::string text;
    for (int i = 0; i < lines; ++i) {
        std::string word = std::string(words[i % 16]) + words[(i / 16) % 16] + std::to_string(i);
        text += qmr::PinyinInitials(word) + "★" + word + "\n";
    }
    return text;
}

void completionPattern(benchmark::State& state) {
    const std::string list = makeList(5000);
    const std::string prefix = "cj";
    for (auto _ : state) {
        qmr::RegExp re("\\b" + prefix + ".*★(.*)\\s", {.ignoreCase = true, .multiline = true});
        qmr::MatchSet set = re.execute(list);
        benchmark::DoNotOptimize(set.count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.size()));
}
BENCHMARK(completionPattern)->Unit(benchmark::kMicrosecond);

void completionPatternPrecompiled(benchmark::State& state) {
    const std::string list = makeList(5000);
    qmr::RegExp re("\\bcj.*★(.*)\\s", {.ignoreCase = true, .multiline = true});
    for (auto _ : state) {
        qmr::MatchSet set = re.execute(list);
        benchmark::DoNotOptimize(set.count());
    }
}
BENCHMARK(completionPatternPrecompiled)->Unit(benchmark::kMicrosecond);

}  // namespace
