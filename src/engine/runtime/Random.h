// Random numbers a game can replay: xoshiro128** seeded by splitmix64, and smooth noise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

/// A generator whose sequence for a seed is the same on every machine: only integer arithmetic
/// makes its numbers (the normal ones also take the C library's log, sqrt and cos).
class Random {
public:
    /// The largest span of whole numbers integer() draws from: 2^53, every one exact in a double.
    static constexpr double kLargestSpan = 9007199254740992.0;

    /// Seeded by `seed` (any finite number; 0 and -0 are the same seed).
    explicit Random(double seed);

    /// A whole number from `least` to `most`, both included, each equally likely; both whole,
    /// least <= most and most - least < kLargestSpan (the caller checks).
    double integer(double least, double most);
    /// A number from `least` up to (not including) `most`; `least` when they are equal.
    double decimal(double least, double most);
    /// A number from the normal distribution of `mean` and `deviation` (Box-Muller).
    double normal(double mean, double deviation);

    /// The whole state as 32 hex digits, which setState takes back.
    std::string state() const;
    /// Takes a state that state() gave; false (nothing changed) for any other text.
    bool setState(std::string_view text);

private:
    std::uint32_t next();
    std::uint64_t next64() { return (static_cast<std::uint64_t>(next()) << 32) | next(); }
    /// From 0 up to (not including) 1, in steps of 2^-53.
    double unit() { return static_cast<double>(next64() >> 11) * 0x1.0p-53; }

    std::uint32_t s_[4];
};

/// Smooth noise at (x, y, z) from 0 to 1 (Perlin's gradient noise on a fixed table): close
/// points give close values, whole-number points give 0.5; the same values on every machine.
double noise(double x, double y, double z);

}  // namespace kel
