// A picture of unbounded light values, added up before it is toned down to 8-bit colour.
#pragma once

#include <QImage>
#include <vector>

namespace skyloom::art {

struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;

  Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
  Rgb operator*(double k) const { return {r * k, g * k, b * k}; }
  Rgb operator*(const Rgb& o) const { return {r * o.r, g * o.g, b * o.b}; }
  Rgb& operator+=(const Rgb& o) { return *this = *this + o; }
};

// Linear blend: a at t = 0, b at t = 1.
Rgb Blend(const Rgb& a, const Rgb& b, double t);
// 0 below `low`, 1 above `high`, a smooth S between.
double SmoothStep(double low, double high, double x);

class HdrImage {
 public:
  HdrImage(int width, int height) : width_(width), height_(height), pixels_(width * height) {}

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  // Adds light at (x, y); points off the picture are dropped.
  void Add(int x, int y, const Rgb& light);

  // 8-bit picture: the strongest channel v of each pixel becomes 1 - exp(-exposure * v) and the
  // others keep their ratio to it, so colours stay saturated while light saturates softly; only
  // very strong light washes towards white. Everything below `blackFloor` (0..1) then becomes
  // pure black and the rest is stretched back to full range, so faint haze leaves no grey veil
  // where the picture should be black.
  QImage Toned(double exposure, double blackFloor) const;

 private:
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

}  // namespace skyloom::art
