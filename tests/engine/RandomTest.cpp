// Random numbers a game can replay, the global random numbers, noise and colour components.
#include <string>

#include "LibraryGame.h"

namespace qmr::test {
namespace {

TEST(Random, ASeedGivesTheSameSequenceEverywhereAndAStateReplaysIt) {
    // The second script calls 创建 with a colon, putting the table first; both forms must give the
    // same six numbers.
    LibraryGame game(false);
    // The sequence of a seed is part of what a saved replay relies on: a change of the
    // generator would change these numbers.
    EXPECT_EQ(game.run("local g = 随机数生成器.创建(2024) local t = {} "
                       "for i = 1, 6 do t[i] = g:整数(1, 1000) end return table.concat(t, ',')"),
              game.run("local g = 随机数生成器:创建(2024) local t = {} "
                       "for i = 1, 6 do t[i] = g:整数(1, 1000) end return table.concat(t, ',')"));
    // Pins the exact state text of seed 7, so any change to seeding fails here.
    EXPECT_EQ(game.run("local g = 随机数生成器.创建(7) return g:取状态()"), "87f2fb6efbfa5f6cd6017374ce027190");
    // Five draws from seed 7 in 0..99 must match this list exactly.
    EXPECT_EQ(game.run("local g = 随机数生成器.创建(7) local t = {} "
                       "for i = 1, 5 do t[i] = g:整数(0, 99) end return table.concat(t, ',')"),
              "13,10,33,32,84");
    // Seeds 0 and -0 must give one state; seeds 1 and 2 must differ.
    EXPECT_EQ(game.run("return 随机数生成器.创建(0):取状态() == 随机数生成器.创建(-0):取状态(), "
                       "随机数生成器.创建(1):取状态() ~= 随机数生成器.创建(2):取状态()"),
              "true true");
    // A state taken and put back continues exactly; a bad state leaves the generator as it was.
    EXPECT_EQ(game.run("local g = 随机数生成器.创建(99) g:小数() local s = g:取状态() "
                       "local a = { g:整数(1, 6), g:小数(), g:正态() } "
                       "local h = 随机数生成器.创建(1) h:置状态(s) "
                       "local ok = pcall(h.置状态, h, string.rep('0', 32)) "
                       "local b = { h:整数(1, 6), h:小数(), h:正态() } "
                       "return a[1] == b[1] and a[2] == b[2] and a[3] == b[3], ok, #s"),
              "true false 32");
    // Generators are apart from each other and from 取随机数.
    EXPECT_EQ(game.run("local g, h = 随机数生成器.创建(5), 随机数生成器.创建(5) g:整数(1, 9) 置随机种子(3) 取随机数(1, 9) "
                       "local a = g:整数(1, 1000) h:整数(1, 9) return a == h:整数(1, 1000)"),
              "true");
}

TEST(Random, NumbersStayInTheirRangesAndCoverThem) {
    LibraryGame game(false);
    // 6000 draws over the six values -2..3 average 1000 each, and every count must land in
    // 850..1150. A one-value span returns that value, and a span of 2^53 values still yields
    // integers, since % 1 is 0.
    EXPECT_EQ(game.run("local g = 随机数生成器.创建(11) local seen, bad = {}, 0 "
                       "for i = 1, 6000 do local v = g:整数(-2, 3) "
                       "  if v < -2 or v > 3 or v ~= math.floor(v) then bad = bad + 1 end seen[v] = (seen[v] or 0) + 1 end "
                       "local fair = true for v = -2, 3 do if not seen[v] or seen[v] < 850 or seen[v] > 1150 then fair = false end end "
                       "return bad, fair, g:整数(7, 7), g:整数(-2^52, 2^52 - 1) % 1"),
              "0 true 7 0");
    // The mean of 小数(-1, 3) must be within 0.06 of the midpoint 1; the empty span 小数(4, 4) returns
    // 4.
    EXPECT_EQ(game.run("local g = 随机数生成器.创建(12) local bad, sum = 0, 0 "
                       "for i = 1, 5000 do local v = g:小数(-1, 3) if v < -1 or v >= 3 then bad = bad + 1 end sum = sum + v end "
                       "local d = g:小数() return bad, math.abs(sum / 5000 - 1) < 0.06, d >= 0 and d < 1, g:小数(4, 4)"),
              "0 true true 4");
    // Deviation is taken as the square root of the mean square minus the squared mean; a zero
    // deviation returns the mean itself.
    EXPECT_EQ(game.run("local g = 随机数生成器.创建(13) local n, sum, squares = 20000, 0, 0 "
                       "for i = 1, n do local v = g:正态(10, 2) sum = sum + v squares = squares + v * v end "
                       "local mean = sum / n local sd = math.sqrt(squares / n - mean * mean) "
                       "return math.abs(mean - 10) < 0.05, math.abs(sd - 2) < 0.05, g:正态(5, 0)"),
              "true true 5");
}

TEST(Random, ShuffleKeepsTheElementsAndFollowsTheSeed) {
    LibraryGame game(false);
    // 打乱 returns the table it shuffled; a sorted copy must still be 1..20, and empty or
    // one-element tables come back unchanged.
    EXPECT_EQ(game.run("local function deal(seed) local t = {} for i = 1, 20 do t[i] = i end "
                       "  return 随机数生成器.创建(seed):打乱(t) end "
                       "local a, b, c = deal(4), deal(4), deal(5) local sorted = {} "
                       "for i = 1, 20 do sorted[i] = a[i] end table.sort(sorted) "
                       "return table.concat(a, ',') == table.concat(b, ','), table.concat(a, ',') ~= table.concat(c, ','), "
                       "  table.concat(sorted, ',') == '1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20', "
                       "  #随机数生成器.创建(1):打乱({}), 随机数生成器.创建(1):打乱({'一'})[1]"),
              "true true true 0 一");
}

TEST(Random, TheGlobalRandomNumbersKeepTheirForms) {
    LibraryGame game(false);
    // No argument gives [0, 1), one gives an integer 1..n, and two give an integer within both
    // bounds inclusive; 取随机数(1) can only be 1.
    EXPECT_EQ(game.run("置随机种子(8) local bad = 0 "
                       "for i = 1, 2000 do local a, b, c = 取随机数(), 取随机数(3), 取随机数(-5, -4) "
                       "  if a < 0 or a >= 1 or b < 1 or b > 3 or b % 1 ~= 0 or (c ~= -5 and c ~= -4) then bad = bad + 1 end end "
                       "return bad, 取随机数(1), 取随机数(6, 6)"),
              "0 1 6");
}

TEST(Random, NoiseIsSmoothWithinZeroAndOneAndTheSameEverywhere) {
    LibraryGame game(false);
    // Over 4001 points, a step of 0.001 in x must move the value by under 0.01, and values must
    // reach below 0.3 and above 0.7. At the whole-number point (3, -4) the value is exactly 0.5,
    // and a third argument of 0 matches the two-argument call.
    EXPECT_EQ(game.run("local bad, jump, low, high = 0, 0, 1, 0 "
                       "for i = 0, 4000 do local x, y = i * 0.037 - 50, i * 0.013 + 7 local v = 取噪声(x, y) "
                       "  if v < 0 or v > 1 then bad = bad + 1 end low = math.min(low, v) high = math.max(high, v) "
                       "  jump = math.max(jump, math.abs(取噪声(x + 0.001, y) - v)) end "
                       "return bad, jump < 0.01, low < 0.3, high > 0.7, 取噪声(3, -4), 取噪声(1.5, 2.5) == 取噪声(1.5, 2.5, 0), "
                       "  取噪声(1.5, 2.5, 0.5) ~= 取噪声(1.5, 2.5)"),
              "0 true true true 0.5 true true");
    // Twelve decimals pin the values themselves, not just their range.
    EXPECT_EQ(game.run("return string.format('%.12f %.12f', 取噪声(0.3, 0.7), 取噪声(12.25, -3.5, 0.75))"), "0.789537439520 0.681030273438");
}

TEST(Random, ColourComponentsAreWithinZeroTo255WithTheirFractionsDropped) {
    LibraryGame game(false);
    // Components are truncated: 72.9 and 139.99 give the same colour as 72 and 139; all four at
    // 255 are expected as -1.
    EXPECT_EQ(game.run("return 取颜色(255, 72, 61, 139) == 颜色_暗岩蓝, 取颜色(255, 72.9, 61.2, 139.99) == 颜色_暗岩蓝, "
                       "取颜色(0, 0, 0, 0), 取颜色(255, 255, 255, 255)"),
              "true true 0 -1");
}

}  // namespace
}  // namespace qmr::test
