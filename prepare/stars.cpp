// Step 3, stars: a top-hat finds what is small and brighter than its surroundings; the compact
// parts of it are stars, inpainted from the pixels around them.
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "prepare/steps.h"

namespace skyloom::prepare {
namespace {

// A star's core is what is left of its bright part after an erosion by a disc of this diameter,
// which removes the rays of the brightest stars (at most three pixels wide). The core must fit
// within the star size and fill at least kCoreFill of its bounding box (a disc fills 0.79, a
// streak of gas far less).
constexpr int kRayWidth = 5;
constexpr double kCoreFill = 0.3;
// Rays reach beyond the core: the whole bright part of a star may span this many star sizes. A
// star too faint to keep a core is a small blob within the star size, or a cross whose peak lies
// at its middle, square within kCrossSquareness.
constexpr double kRayReach = 5;
constexpr double kCrossSquareness = 1.6;
// A bright star's glow lies beyond what stands above the threshold: the inpainted disc reaches
// this many radii of its bright part (core and the ray width eroded from it) from its centre.
constexpr double kGlowReach = 1.5;
// A faint star's glow reaches this many pixels beyond what stands above the threshold.
constexpr double kFaintGlow = 1.5;
// Inpainting looks this far around each pixel it fills: the regions are small, and a wider look
// costs three times the time for under 0.2 dB.
constexpr double kInpaintRadius = 1;

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1, area = 0;

  void Add(int x, int y) {
    if (area++ == 0) left = right = x, top = bottom = y;
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  cv::Point Centre() const { return {(left + right + 1) / 2, (top + bottom + 1) / 2}; }
};

struct Component {
  Box whole, core;
  int peak = -1;
  // The middle of the pixels at the peak (a bright star's top is flat, clipped at 255).
  double peakX = 0, peakY = 0;
  int peakCount = 0;

  cv::Point PeakAt() const {
    return {static_cast<int>(std::lround(peakX / peakCount)),
            static_cast<int>(std::lround(peakY / peakCount))};
  }
};

// Whether component `c` is a star of at most `size` pixels in a picture of `bounds`, and the disc
// of its glow (radius 0: none to speak of).
bool IsStar(const Component& c, double size, const cv::Size& bounds, cv::Point* centre,
            double* radius) {
  const double width = c.whole.Width(), height = c.whole.Height();
  if (width > kRayReach * size || height > kRayReach * size) return false;
  // A compact core: a bright star, its rays (if any) eroded away.
  if (c.core.area > 0 && c.core.Width() <= size && c.core.Height() <= size &&
      c.core.area >= kCoreFill * c.core.Width() * c.core.Height()) {
    *centre = c.core.Centre();
    *radius = kGlowReach * 0.5 * (std::max(c.core.Width(), c.core.Height()) + kRayWidth - 1);
    return true;
  }
  // A cross: rays of the same length each way from the peak. An edge of the picture may cut it
  // short along one axis.
  const bool cutAcross = c.whole.left == 0 || c.whole.right == bounds.width - 1;
  const bool cutDown = c.whole.top == 0 || c.whole.bottom == bounds.height - 1;
  const bool square =
      cutAcross || cutDown || std::max(width, height) <= kCrossSquareness * std::min(width, height);
  const bool centred = (cutAcross || std::abs(c.PeakAt().x - c.whole.Centre().x) <= 2) &&
                       (cutDown || std::abs(c.PeakAt().y - c.whole.Centre().y) <= 2);
  if (square && centred && !(cutAcross && cutDown)) {
    *centre = c.PeakAt();
    *radius = kGlowReach * 0.5 *
              (c.core.area > 0 ? std::min(c.core.Width(), c.core.Height()) : kRayWidth);
    return true;
  }
  // A faint star: a small blob; its glow reaches a little beyond its bright part.
  *centre = c.PeakAt();
  *radius = 0.5 * std::max(width, height) + kFaintGlow;
  return width <= size && height <= size;
}

}  // namespace

int RemoveStars(cv::Mat& bgr, double size, double threshold) {
  if (size < 1) return 0;
  // Brightness as the strongest channel, so a star of any colour shows.
  cv::Mat channels[3], grey;
  cv::split(bgr, channels);
  cv::max(channels[0], channels[1], grey);
  cv::max(grey, channels[2], grey);

  // What stands above a disc one pixel wider than the largest star.
  const int diameter = static_cast<int>(std::ceil(size)) + 1;
  cv::Mat tophat;
  cv::morphologyEx(grey, tophat, cv::MORPH_TOPHAT,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(diameter, diameter)),
                   cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
  const cv::Mat bright = tophat >= threshold;
  cv::Mat labels, stats, centroids, cores;
  const int count = cv::connectedComponentsWithStats(bright, labels, stats, centroids, 8, CV_32S);
  if (count <= 1) return 0;
  cv::erode(bright, cores,
            cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kRayWidth, kRayWidth)));

  std::vector<Component> components(count);
  for (int y = 0; y < labels.rows; ++y) {
    const int* label = labels.ptr<int>(y);
    const std::uint8_t* t = tophat.ptr<std::uint8_t>(y);
    const std::uint8_t* core = cores.ptr<std::uint8_t>(y);
    for (int x = 0; x < labels.cols; ++x) {
      if (label[x] <= 0) continue;
      Component& c = components[label[x]];
      c.whole.Add(x, y);
      if (core[x]) c.core.Add(x, y);
      if (t[x] > c.peak) c.peak = t[x], c.peakX = c.peakY = c.peakCount = 0;
      if (t[x] == c.peak) c.peakX += x, c.peakY += y, ++c.peakCount;
    }
  }

  std::vector<bool> star(count, false);
  cv::Mat mask = cv::Mat::zeros(bgr.size(), CV_8U);
  int stars = 0;
  for (int i = 1; i < count; ++i) {
    cv::Point centre;
    double radius = 0;
    if (!IsStar(components[i], size, bgr.size(), &centre, &radius)) continue;
    star[i] = true;
    ++stars;
    if (radius > 0)
      cv::circle(mask, centre, static_cast<int>(std::ceil(radius)), cv::Scalar(255), cv::FILLED);
  }
  if (stars == 0) return 0;
  for (int y = 0; y < labels.rows; ++y) {
    const int* label = labels.ptr<int>(y);
    std::uint8_t* m = mask.ptr<std::uint8_t>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (label[x] > 0 && star[label[x]]) m[x] = 255;
  }
  // One more pixel around the rays, whose edges stand just under the threshold.
  cv::dilate(mask, mask, cv::Mat());
  InpaintRegions(bgr, mask, kInpaintRadius);
  return stars;
}

}  // namespace skyloom::prepare
