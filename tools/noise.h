// Smooth seeded gradient noise and its fractal sums, the raw material of the nebulae.
#pragma once

#include <array>
#include <cstdint>

namespace skyloom::art {

class GradientNoise {
 public:
  explicit GradientNoise(std::uint64_t seed);

  // Noise at (x, y), smooth, roughly within -1..1, one feature per unit.
  double At(double x, double y) const;
  // Sum of `octaves` layers, each twice as fine and half as strong; roughly within -1..1.
  double Fractal(double x, double y, int octaves) const;
  // Fractal sum of folded noise (1 - |n|), squared: thin bright ridges, the filaments of a
  // nebula; within 0..1.
  double Ridged(double x, double y, int octaves) const;

 private:
  std::array<std::uint8_t, 512> permutation_;
};

}  // namespace skyloom::art
