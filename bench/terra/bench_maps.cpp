// Generated benchmark maps: hashed value noise in octaves, shaped into a nebula or left as noise.
#include "bench/terra/bench_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace skyloom::bench {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A pseudo-random value in [0, 1) per lattice point, the same on every platform.
double Lattice(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return h / 4294967296.0;
}

// Smoothly interpolated lattice values, one unit per `scale` pixels.
double ValueNoise(double x, double y, double scale, std::uint32_t seed) {
  x /= scale;
  y /= scale;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = Lattice(x0, y0, seed) * (1 - sx) + Lattice(x0 + 1, y0, seed) * sx;
  const double bottom = Lattice(x0, y0 + 1, seed) * (1 - sx) + Lattice(x0 + 1, y0 + 1, seed) * sx;
  return top * (1 - sy) + bottom * sy;
}

// Octaves from `largest` pixels down to `smallest`, each half the size and `persistence` the weight
// of the one before; the result lies in [0, 1).
double Fractal(double x, double y, double largest, double smallest, double persistence,
               std::uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  for (double scale = largest; scale >= smallest; scale /= 2, weight *= persistence, ++seed) {
    sum += weight * ValueNoise(x, y, scale, seed);
    total += weight;
  }
  return sum / total;
}

HeightMap Generate(double (*valueAt)(int x, int y)) {
  HeightMap map;
  map.width = kWidth;
  map.height = kHeight;
  map.maxValue = 255;
  map.values.resize(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      map.values[static_cast<std::size_t>(y) * kWidth + x] =
          static_cast<std::uint16_t>(std::clamp(std::lround(valueAt(x, y)), 0L, 255L));
  return map;
}

std::string Header(const char* magic, const HeightMap& map) {
  return std::string(magic) + "\n" + std::to_string(map.width) + " " + std::to_string(map.height) +
         "\n" + std::to_string(map.maxValue) + "\n";
}

}  // namespace

HeightMap NebulaMap() {
  return Generate([](int x, int y) {
    // Three glowing clouds, their brightness modulated by soft structure; below a floor, black.
    struct Cloud {
      double x, y, radius, brightness;
    };
    constexpr Cloud kClouds[] = {{250, 220, 150, 1.0}, {470, 150, 90, 0.7}, {420, 360, 110, 0.8}};
    double glow = 0;
    for (const Cloud& c : kClouds) {
      const double dx = x - c.x, dy = y - c.y;
      glow += c.brightness * std::exp(-(dx * dx + dy * dy) / (2 * c.radius * c.radius));
    }
    const double structure = Fractal(x, y, 128, 8, 0.55, 7);
    const double light = glow * (0.3 + 1.4 * structure) - 0.25;
    // A soft knee instead of clipping, so the bright core keeps its gradients.
    return light <= 0 ? 0.0 : 255 * (1 - std::exp(-1.6 * light));
  });
}

HeightMap NoiseMap() {
  return Generate([](int x, int y) {
    // Value noise concentrates near the middle; stretch it to use the whole range.
    return 255 * (Fractal(x, y, 256, 2, 0.65, 101) - 0.5) * 2.2 + 127.5;
  });
}

std::string SkyloomPgm(const HeightMap& map) {
  std::string text = Header("P2", map);
  for (const std::uint16_t value : map.values) text += std::to_string(value) + " ";
  return text + "\n";
}

std::string BinaryPgm(const HeightMap& map) {
  std::string bytes = Header("P5", map);
  for (const std::uint16_t value : map.values) bytes += static_cast<char>(value);
  return bytes;
}

}  // namespace skyloom::bench
