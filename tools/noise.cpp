// Gradient noise on a square lattice with a seeded permutation, and fractal sums of it.
#include "tools/noise.h"

#include <cmath>
#include <numeric>

#include "tools/art_random.h"

namespace skyloom::art {
namespace {

// Quintic fade: continuous second derivative, so no creases show at lattice lines.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
double Mix(double a, double b, double t) { return a + (b - a) * t; }

// Dot product of the offset (x, y) with one of eight gradient directions.
double Gradient(std::uint8_t hash, double x, double y) {
  constexpr double kDiagonal = 0.7071067811865476;
  switch (hash & 7) {
    case 0:
      return x;
    case 1:
      return -x;
    case 2:
      return y;
    case 3:
      return -y;
    case 4:
      return (x + y) * kDiagonal;
    case 5:
      return (x - y) * kDiagonal;
    case 6:
      return (-x + y) * kDiagonal;
    default:
      return (-x - y) * kDiagonal;
  }
}

// Rotating each octave keeps the lattice directions of the layers from lining up into a grid.
constexpr double kOctaveCos = 0.8;
constexpr double kOctaveSin = 0.6;

}  // namespace

GradientNoise::GradientNoise(std::uint64_t seed) {
  std::array<std::uint8_t, 256> order;
  std::iota(order.begin(), order.end(), 0);
  Random random(seed);
  for (int i = 255; i > 0; --i) {
    const int j = static_cast<int>(random.Next() % static_cast<std::uint64_t>(i + 1));
    std::swap(order[i], order[j]);
  }
  for (int i = 0; i < 512; ++i) permutation_[i] = order[i & 255];
}

double GradientNoise::At(double x, double y) const {
  const double floorX = std::floor(x);
  const double floorY = std::floor(y);
  const int cellX = static_cast<int>(floorX) & 255;
  const int cellY = static_cast<int>(floorY) & 255;
  const double fx = x - floorX;
  const double fy = y - floorY;
  const auto hash = [this](int cx, int cy) { return permutation_[permutation_[cx] + cy]; };
  const double n00 = Gradient(hash(cellX, cellY), fx, fy);
  const double n10 = Gradient(hash(cellX + 1, cellY), fx - 1, fy);
  const double n01 = Gradient(hash(cellX, cellY + 1), fx, fy - 1);
  const double n11 = Gradient(hash(cellX + 1, cellY + 1), fx - 1, fy - 1);
  const double u = Fade(fx);
  // Scaled so that the sum spans about -1..1.
  return 1.4 * Mix(Mix(n00, n10, u), Mix(n01, n11, u), Fade(fy));
}

double GradientNoise::Fractal(double x, double y, int octaves) const {
  double sum = 0;
  double amplitude = 0.5;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += amplitude * At(x, y);
    const double rotatedX = kOctaveCos * x - kOctaveSin * y;
    y = (kOctaveSin * x + kOctaveCos * y) * 2.03 + 17.1;
    x = rotatedX * 2.03 + 31.7;
    amplitude *= 0.5;
  }
  return sum;
}

double GradientNoise::Ridged(double x, double y, int octaves) const {
  double sum = 0;
  double amplitude = 0.5;
  double total = 0;
  for (int octave = 0; octave < octaves; ++octave) {
    const double ridge = 1 - std::fabs(At(x, y));
    sum += amplitude * ridge * ridge;
    total += amplitude;
    const double rotatedX = kOctaveCos * x - kOctaveSin * y;
    y = (kOctaveSin * x + kOctaveCos * y) * 2.1 + 5.3;
    x = rotatedX * 2.1 + 11.9;
    amplitude *= 0.5;
  }
  return sum / total;
}

}  // namespace skyloom::art
