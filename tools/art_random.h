// A small seeded random source whose sequence is the same on every platform and compiler.
#pragma once

#include <cstdint>

namespace skyloom::art {

// SplitMix64: each call returns the next of a fixed sequence determined by the seed alone. The
// standard library's distributions differ between implementations, so the conversions to
// numbers are done here.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [low, high).
  double Between(double low, double high) { return low + (high - low) * Unit(); }

 private:
  std::uint64_t state_;
};

}  // namespace skyloom::art
