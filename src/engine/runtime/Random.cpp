// Random numbers a game can replay, and smooth noise.
#include "runtime/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace kel {

namespace {

// Advances x by a fixed step and returns a mixed 64-bit value of it; the constructor calls it
// twice on the seed's bits.
std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must be 1 to 31; the calls here use 7 and 11.
std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

/// The 512 entries of the noise's shuffled table (256 twice, so lookups need no wrap).
const std::array<int, 512>& noiseTable() {
    // Built once on first use: a Fisher-Yates shuffle of 0..255 with the fixed seed 1, then copied
    // into the upper half, so every machine gets the same table. Lookups such as p[A + 1], with A
    // at most 510, stay within 512.
    static const std::array<int, 512> table = [] {
        std::array<int, 512> t{};
        for (int i = 0; i < 256; ++i) t[i] = i;
        Random random(1);
        for (int i = 255; i > 0; --i) std::swap(t[i], t[static_cast<int>(random.integer(0, i))]);
        for (int i = 0; i < 256; ++i) t[256 + i] = t[i];
        return t;
    }();
    return table;
}

// 6t^5 - 15t^4 + 10t^3 is 0 at 0 and 1 at 1 and flat at both ends, so neighbouring cells join
// smoothly.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
double lerp(double t, double a, double b) { return a + t * (b - a); }

/// The dot product of the offset with one of the 12 edge gradients of a cube.
double grad(int hash, double x, double y, double z) {
    // The low four bits pick u and v from x, y and z, and their signs; the sixteen cases cover
    // twelve directions, four of them twice.
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

}  // namespace

Random::Random(double seed) {
    // `seed == 0` is also true for -0, which the assignment turns into +0, so both pass the same
    // bits to memcpy.
    if (seed == 0) seed = 0;  // -0 seeds as 0
    std::uint64_t x = 0;
    // The seed's bit pattern, not its value, starts splitmix64; its two outputs fill the four
    // words, low half first.
    std::memcpy(&x, &seed, sizeof x);
    for (int i = 0; i < 4; i += 2) {
        const std::uint64_t word = splitmix64(x);
        s_[i] = static_cast<std::uint32_t>(word);
        s_[i + 1] = static_cast<std::uint32_t>(word >> 32);
    }
    // An all-zero state would give zeros forever.
    if (!(s_[0] | s_[1] | s_[2] | s_[3])) s_[0] = 1;
}

std::uint32_t Random::next() {
    // The output is taken from s_[1] before the state is stepped.
    const std::uint32_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

double Random::integer(double least, double most) {
    // Exact for spans below kLargestSpan; least == most gives span 1 and limit UINT64_MAX, and so
    // always returns least.
    const std::uint64_t span = static_cast<std::uint64_t>(most - least) + 1;
    // Draws past the last whole multiple of the span are drawn again, so no value is favoured.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t draw;
    do draw = next64();
    while (draw >= limit);
    return least + static_cast<double>(draw % span);
}

double Random::decimal(double least, double most) {
    // unit() is below 1, but least + (most - least) * unit() can round up to most, and that case
    // falls back to least; equal bounds also give least.
    const double value = least + (most - least) * unit();
    // Rounding may reach `most` itself.
    return value < most ? value : least;
}

double Random::normal(double mean, double deviation) {
    const double u = 1 - unit();  // in (0, 1]: log stays finite
    const double v = unit();
    // Uses only the cosine branch of Box-Muller, so each call takes two draws.
    return mean + deviation * std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
}

std::string Random::state() const {
    // Each word is written as 8 lowercase hex digits, most significant first, starting with s_[0]:
    // 32 digits in all.
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint32_t word : s_)
        for (int shift = 28; shift >= 0; shift -= 4) text += digits[(word >> shift) & 15];
    return text;
}

bool Random::setState(std::string_view text) {
    // Digits are read most significant first into words of 8, mirroring state(), and upper case is
    // accepted too. Nothing is written until all 32 are read, so a bad character leaves the state
    // as it was.
    if (text.size() != 32) return false;
    std::uint32_t words[4] = {};
    for (std::size_t i = 0; i < 32; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        words[i / 8] = (words[i / 8] << 4) | static_cast<std::uint32_t>(digit);
    }
    // An all-zero state is refused, as the generator would give zeros forever.
    if (!(words[0] | words[1] | words[2] | words[3])) return false;
    std::memcpy(s_, words, sizeof s_);
    return true;
}

double noise(double x, double y, double z) {
    const std::array<int, 512>& p = noiseTable();
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    // Wraps the cell index into 0..255, negatives included: x = -1.5 floors to -2, fmod gives -2,
    // and adding 256 gives 254.
    const int X = static_cast<int>(std::fmod(fx, 256.0) + 256) & 255;
    const int Y = static_cast<int>(std::fmod(fy, 256.0) + 256) & 255;
    const int Z = static_cast<int>(std::fmod(fz, 256.0) + 256) & 255;
    // x, y and z become the offsets from 0 to 1 within the cell.
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = fade(x), v = fade(y), w = fade(z);
    // Hashes for the eight corners of the cell; each lerp below blends two corner gradients along
    // one axis.
    const int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    const int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    const double value =
        lerp(w,
             lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                  lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
             lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                  lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
    // Three-dimensional gradient noise stays within about ±1.
    return std::clamp((value + 1) / 2, 0.0, 1.0);
}

}  // namespace kel
