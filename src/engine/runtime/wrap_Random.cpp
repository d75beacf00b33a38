// kel.random: generators a game can replay, and smooth noise.
#include <chrono>

#include "runtime/Binding.h"
#include "runtime/Random.h"

namespace kel {

namespace {

// generator() and w_new find the generator metatable in this slot; openRandom supplies it by
// pushing the metatable just before registerFunctions with one upvalue.
const int kRandomMeta = lua_upvalueindex(2);

// Parameters carry the names the standard library's commands give them (see Args).
Random& generator(const Args& args) { return *static_cast<Random*>(args.object(1, "生成器", kRandomMeta, "随机数生成器")); }

/// A whole number written out in full (numberText would shorten 2^53 to 15 digits).
std::string wholeText(double value) {
    // Only called with magnitudes up to kLargestSpan, either that bound or a value whole() has
    // accepted, so the digits and a minus sign fit the 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

/// A whole number within Random::kLargestSpan of 0.
double whole(const Args& args, int index, const char* parameter) {
    const double value = args.finite(index, parameter);
    // Fractions fail the floor test (2.5 floors to 2) and magnitudes above the bound fail on
    // either side, so -kLargestSpan and kLargestSpan themselves pass.
    if (value != std::floor(value) || std::fabs(value) > Random::kLargestSpan)
        args.refuse(index, parameter,
                    "应为 -" + wholeText(Random::kLargestSpan) + " 到 " + wholeText(Random::kLargestSpan) +
                        " 之间的整数，实际是 " + numberText(value));
    return value;
}

int w_new(lua_State* L) {
    const Args args(L, "随机数生成器.创建");
    // The clock's tick count since its epoch, turned into a double, seeds the generator only when
    // no seed is passed, so such runs differ between launches.
    const double now = static_cast<double>(std::chrono::system_clock::now().time_since_epoch().count());
    const double seed = args.finite(1, "种子", now);
    newObject<Random>(L, kRandomMeta, seed);
    return 1;
}

int w_integer(lua_State* L) {
    const Args args(L, "随机数生成器:整数");
    Random& random = generator(args);
    const double least = whole(args, 2, "最小"), most = whole(args, 3, "最大");
    if (least > most) args.refuse(3, "最大", "应不小于最小值 " + numberText(least) + "，实际是 " + numberText(most));
    // Each end may sit at the bound, but the span must stay strictly below it: least =
    // -kLargestSpan with most = 0 gives a span of exactly kLargestSpan and is refused, while least
    // == most (span 0) passes.
    if (most - least >= Random::kLargestSpan)
        args.refuse(3, "最大", "与最小值相差应小于 " + wholeText(Random::kLargestSpan) + "，实际是 " + wholeText(most));
    lua_pushnumber(L, random.integer(least, most));
    return 1;
}

int w_decimal(lua_State* L) {
    const Args args(L, "随机数生成器:小数");
    Random& random = generator(args);
    const double least = args.finite(2, "最小", 0), most = args.finite(3, "最大", 1);
    if (least > most) args.refuse(3, "最大", "应不小于最小值 " + numberText(least) + "，实际是 " + numberText(most));
    // Both ends can be finite yet their difference not: -1e308 to 1e308 overflows to infinity and
    // is refused here.
    if (!std::isfinite(most - least))
        args.refuse(3, "最大", "与最小值的差应为有限数，实际是 " + numberText(most));
    lua_pushnumber(L, random.decimal(least, most));
    return 1;
}

int w_normal(lua_State* L) {
    const Args args(L, "随机数生成器:正态");
    Random& random = generator(args);
    // A draw lies within about nine deviations of the mean: these bounds keep it a finite number.
    constexpr double kReach = 1e300;
    // A deviation of 0 is accepted; negative ones are refused, and mean and deviation default to 0
    // and 1.
    const double mean = args.within(2, "均值", -kReach, kReach, 0), deviation = args.within(3, "标准差", 0, kReach, 1);
    lua_pushnumber(L, random.normal(mean, deviation));
    return 1;
}

int w_state(lua_State* L) {
    const std::string state = generator(Args(L, "随机数生成器:取状态")).state();
    lua_pushlstring(L, state.data(), state.size());
    return 1;
}

int w_setState(lua_State* L) {
    const Args args(L, "随机数生成器:置状态");
    Random& random = generator(args);
    std::size_t length = 0;
    const char* text = args.text(2, "状态", &length);
    // setState reports false for text it will not take, and the refusal quotes that text back.
    if (!random.setState({text, length}))
        args.refuse(2, "状态", "应为 取状态() 得到的 32 位十六进制文本，实际是 \"" + std::string(text, length) + "\"");
    return 0;
}

int w_noise(lua_State* L) {
    const Args args(L, "取噪声");
    // Two-dimensional noise is the z = 0 slice of the three-dimensional one.
    const double x = args.finite(1, "x"), y = args.finite(2, "y"), z = args.finite(3, "z", 0);
    lua_pushnumber(L, noise(x, y, z));
    return 1;
}

}  // namespace

void openRandom(lua_State* L, Runtime& runtime) {
    static const luaL_Reg functions[] = {
        {"new", w_new},
        {"integer", w_integer},
        {"decimal", w_decimal},
        {"normal", w_normal},
        {"state", w_state},
        {"setState", w_setState},
        {"noise", w_noise},
        {nullptr, nullptr},
    };
    // The metatable is not copied here, so registerFunctions takes it as the one upvalue, and the
    // new function table lands directly above the parent table for lua_setfield.
    pushMetatable<Random>(L, "随机数生成器");
    registerFunctions(L, runtime, functions, 1);
    lua_setfield(L, -2, "random");
}

}  // namespace kel
