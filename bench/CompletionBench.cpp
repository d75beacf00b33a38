// One keystroke's completion (`OfferCompletion`: the word, the pattern compiled for
// it, the search over the global list of 5,000 library commands followed by 2,000
// variable lines, the items) against one run of the same pattern over the same text,
// interleaved in one run (goal: at most 1.5). The run is measured three ways: the
// pattern compiled beforehand finding where the matches are (`spans`) or taking their
// texts (`matches`), and compiled afresh then finding where they are
// (`compile_and_spans`). Counters: the medians in microseconds and the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "library/CompletionLists.h"
#include "platform/Memory.h"
#include "platform/RegExp.h"
#include "script/Completion.h"

namespace {

const bool tuned = (qmr::tuneAllocator(), true);

/// A global list of `commands` library commands and the keyword table.
qmr::CompletionLists globalList(int commands) {
    static const char* words[] = {"创建", "函数", "窗口", "精灵", "按钮", "音效", "地图", "角色",
                                  "移动", "碰撞", "绘制", "文本", "图片", "时间", "随机", "列表"};
    std::string text;
    for (int i = 0; i < commands; ++i)
        text += qmr::completionLine(std::string(words[i % 16]) + words[(i / 16) % 16] + std::to_string(i));
    qmr::CompletionLists lists;
    lists.lists.push_back(text + qmr::keywordTable());
    lists.typeNames.emplace_back();
    lists.G = 1;
    return lists;
}

/// A script of `lines` assignments, scanned as a project's entry file is.
std::string assignments(int lines) {
    static const char* names[] = {"速度", "位置", "角色", "分数", "计时", "生命", "关卡", "方向"};
    std::string text;
    for (int i = 0; i < lines; ++i) text += names[i % 8] + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    return text;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

void offerCompletionAgainstOneMatch(benchmark::State& state) {
    const qmr::CompletionLists lists = globalList(5000);
    qmr::CompletionState typing;
    qmr::ScanVariables(assignments(2000), lists, typing);
    const std::string line = "局部 甲 = cj";
    bool valid = false;
    const std::string_view text = typing.plainText(lists, &valid);
    const qmr::RegExp pattern("\\bcj.*★(.*)\\s", {.ignoreCase = true, .multiline = false, .global = true});
    using Clock = std::chrono::steady_clock;
    std::vector<double> offer, match, compile, spans, compileAndSpans;
    std::size_t items = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto offered = qmr::OfferCompletion(line, lists, typing);
        auto end = Clock::now();
        offer.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        items = offered ? offered->size() : 0;
        start = Clock::now();
        const qmr::MatchSet set = pattern.execute(text, SIZE_MAX, qmr::Utf8::Valid);
        end = Clock::now();
        match.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        benchmark::DoNotOptimize(set.count());
        start = Clock::now();
        {
            const qmr::RegExp compiled("\\bcj.*★(.*)\\s", {.ignoreCase = true, .multiline = false, .global = true});
            benchmark::DoNotOptimize(compiled.spans(text, SIZE_MAX, qmr::Utf8::Valid));
        }
        end = Clock::now();
        compileAndSpans.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        start = Clock::now();
        const qmr::RegExp fresh("\\bcj.*★(.*)\\s", {.ignoreCase = true, .multiline = false, .global = true});
        end = Clock::now();
        compile.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        start = Clock::now();
        benchmark::DoNotOptimize(pattern.spans(text, SIZE_MAX, qmr::Utf8::Valid));
        end = Clock::now();
        spans.push_back(std::chrono::duration<double, std::micro>(end - start).count());

    }
    state.counters["compile_us"] = median(compile);
    state.counters["spans_us"] = median(spans);
    state.counters["compile_and_spans_us"] = median(compileAndSpans);
    state.counters["ratio_to_compile_and_spans"] = median(offer) / median(compileAndSpans);
    state.counters["offer_us"] = median(offer);
    state.counters["match_us"] = median(match);
    state.counters["ratio_to_spans"] = median(offer) / median(spans);
    state.counters["ratio_to_matches"] = median(offer) / median(match);
    state.counters["items"] = static_cast<double>(items);
    state.counters["text_kb"] = static_cast<double>(text.size()) / 1024;
}
BENCHMARK(offerCompletionAgainstOneMatch)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
