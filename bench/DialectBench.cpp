// Checking a 1 MB dialect script through the engine against LuaJIT's own loader
// on the equivalent plain-Lua text.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <unistd.h>

#include <string>

#include "platform/Memory.h"
#include "kel.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace {

// The program tunes its allocator at start; measure under the same settings.
const bool tuned = (qmr::tuneAllocator(), true);

/// One block of script in dialect form; `plain` gives the same block in Lua.
std::string block(int i, bool plain) {
    auto w = [plain](const char* dialect, const char* lua) { return std::string(plain ? lua : dialect); };
    const std::string n = std::to_string(i);
    return w("局部 ", "local ") + w("函数 ", "function ") + "处理" + n + "(角色, 时间)\n" +
           "  -- 每帧更新角色 " + n + " 的位置\n" +
           "  " + w("局部 ", "local ") + "速度 = 角色.速度 " + w("或", "or") + " 10\n" +
           "  " + w("如果 ", "if ") + "时间 > 0 " + w("且", "and") + " 角色.活动 " + w("则", "then") + "\n" +
           "    " + w("循环首 ", "for ") + "i = 1, 3 " + w("执行", "do") + "\n" +
           "      角色.x = 角色.x + 速度 * 时间 / i\n" +
           "    " + w("结束", "end") + "\n" +
           "  " + w("再如果 ", "elseif ") + "角色.名字 == \"玩家" + n + "\" " + w("则", "then") + "\n" +
           "    " + w("返回 假", "return false") + "\n" +
           "  " + w("否则", "else") + "\n" +
           "    角色.状态 = [[空闲]]\n" +
           "  " + w("结束", "end") + "\n" +
           "  " + w("返回 真", "return true") + "\n" +
           w("结束", "end") + "\n";
}

struct Scripts {
    std::string dialect, plain;
    Scripts() {
        // Each block defines locals, so chunks of blocks go into their own functions
        // to stay under Lua's 200 locals per function.
        for (int i = 0; dialect.size() < (1u << 20); ++i) {
            if (i % 150 == 0) {
                if (i) {
                    dialect += "结束)();\n";
                    plain += "end)();\n";
                }
                dialect += "(函数()\n";
                plain += "(function()\n";
            }
            dialect += block(i, false);
            plain += block(i, true);
        }
        dialect += "结束)()\n";
        plain += "end)()\n";
    }
};

const Scripts& scripts() {
    static Scripts s;
    return s;
}

void dialectLoadfile(benchmark::State& state) {
    char path[] = "/tmp/qmr-bench-XXXXXX";
    int fd = ::mkstemp(path);
    ::close(fd);
    qmr::writeFileAtomic(path, qmr::utf8ToGbk(scripts().dialect));  // scripts are GBK on disk
    lua_State* L = Kel_newstate();
    Kel_openlibs(L);
    for (auto _ : state) {
        if (Kel_loadfile(L, path) != 0) state.SkipWithError(lua_tostring(L, -1));
        Kel_settop(L, 0);
    }
    Kel_close(L);
    ::unlink(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * scripts().dialect.size()));
}
BENCHMARK(dialectLoadfile)->Unit(benchmark::kMillisecond);

void plainLuaLoadbuffer(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    const std::string& text = scripts().plain;
    for (auto _ : state) {
        if (luaL_loadbuffer(L, text.data(), text.size(), "=plain") != 0)
            state.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, 0);
    }
    lua_close(L);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(plainLuaLoadbuffer)->Unit(benchmark::kMillisecond);

// The parts of the dialect's cost, to see where time goes.
void partGbkDecode(benchmark::State& state) {
    const std::string gbk = qmr::utf8ToGbk(scripts().dialect);
    for (auto _ : state) benchmark::DoNotOptimize(qmr::decodeText(gbk));
}
BENCHMARK(partGbkDecode)->Unit(benchmark::kMillisecond);

void partTranslate(benchmark::State& state) {
    for (auto _ : state) {
        size_t length = 0;
        benchmark::DoNotOptimize(Kel_translate(scripts().dialect.data(), scripts().dialect.size(), &length));
    }
}
BENCHMARK(partTranslate)->Unit(benchmark::kMillisecond);

}  // namespace
