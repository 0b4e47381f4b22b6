// Step 4, the edges: straight lines along them inpainted, then fades to black at the sides (where
// the mesh wraps around) and at the top and bottom (the poles).
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "prepare/steps.h"

namespace skyloom::prepare {
namespace {

// A line is compared with this many rows or columns just inside the band searched.
constexpr int kReferenceLines = 3;
constexpr double kInpaintRadius = 3;
// A row or column of a dark margin may hold this share of brighter pixels (a faint star's rest),
// and one pixel however short it is.
constexpr double kDarkAllowance = 0.005;

cv::Mat Brightness(const cv::Mat& bgr) {
  cv::Mat channels[3], grey;
  cv::split(bgr, channels);
  cv::max(channels[0], channels[1], grey);
  cv::max(grey, channels[2], grey);
  return grey;
}

// Pixel p of line `offset` from one edge: the edge is the left one (side 0), right (1), top (2)
// or bottom (3); p runs along the edge.
std::uint8_t& LinePixel(cv::Mat& grey, int side, int offset, int p) {
  switch (side) {
    case 0:
      return grey.at<std::uint8_t>(p, offset);
    case 1:
      return grey.at<std::uint8_t>(p, grey.cols - 1 - offset);
    case 2:
      return grey.at<std::uint8_t>(offset, p);
    default:
      return grey.at<std::uint8_t>(grey.rows - 1 - offset, p);
  }
}

double Median(std::vector<double>& values) {
  auto middle = values.begin() + values.size() / 2;
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

double FadeRamp(double distance, double width) {
  if (width <= 0 || distance >= width) return 1;
  const double t = std::max(0.0, distance / width);
  return t * t * (3 - 2 * t);
}

int RemoveEdgeLines(cv::Mat& bgr, int depth, double threshold) {
  cv::Mat grey = Brightness(bgr);
  cv::Mat mask = cv::Mat::zeros(bgr.size(), CV_8U);
  int lines = 0;
  for (int side = 0; side < 4; ++side) {
    const int length = side < 2 ? grey.rows : grey.cols;
    const int across = side < 2 ? grey.cols : grey.rows;
    const int band = std::min(depth, across - kReferenceLines - 1);
    if (band <= 0) continue;
    // Inside the band: the median of the reference lines at each position along the edge.
    std::vector<double> reference(length), excess(length), near(kReferenceLines);
    for (int p = 0; p < length; ++p) {
      for (int k = 0; k < kReferenceLines; ++k) near[k] = LinePixel(grey, side, band + k, p);
      reference[p] = Median(near);
    }
    for (int offset = 0; offset < band; ++offset) {
      for (int p = 0; p < length; ++p) excess[p] = LinePixel(grey, side, offset, p) - reference[p];
      if (Median(excess) < threshold) continue;
      ++lines;
      for (int p = 0; p < length; ++p) LinePixel(mask, side, offset, p) = 255;
    }
  }
  if (lines > 0) InpaintRegions(bgr, mask, kInpaintRadius);
  return lines;
}

void FadeEdges(cv::Mat& bgr, double sideWidth, double poleWidth) {
  std::vector<double> column(bgr.cols), row(bgr.rows);
  for (int x = 0; x < bgr.cols; ++x)
    column[x] = FadeRamp(std::min(x, bgr.cols - 1 - x) + 0.5, sideWidth);
  for (int y = 0; y < bgr.rows; ++y)
    row[y] = FadeRamp(std::min(y, bgr.rows - 1 - y) + 0.5, poleWidth);
  for (int y = 0; y < bgr.rows; ++y) {
    cv::Vec3b* pixels = bgr.ptr<cv::Vec3b>(y);
    for (int x = 0; x < bgr.cols; ++x) {
      const double factor = column[x] * row[y];
      if (factor >= 1) continue;
      for (int c = 0; c < 3; ++c)
        pixels[x][c] = static_cast<std::uint8_t>(std::lround(pixels[x][c] * factor));
    }
  }
}

int DarkMargin(const cv::Mat& bgr, bool fromSides, int limit, int dark) {
  cv::Mat grey = Brightness(bgr);
  const int length = fromSides ? grey.rows : grey.cols;
  const int allowed = std::max(1, static_cast<int>(kDarkAllowance * length));
  const int firstSide = fromSides ? 0 : 2;
  int width = 0;
  for (; width < limit && 2 * width < (fromSides ? grey.cols : grey.rows); ++width) {
    for (int side = firstSide; side < firstSide + 2; ++side) {
      int brighter = 0;
      for (int p = 0; p < length; ++p) brighter += LinePixel(grey, side, width, p) > dark;
      if (brighter > allowed) return width;
    }
  }
  return width;
}

double SeamDifference(const cv::Mat& bgr) {
  double sum = 0;
  for (int y = 0; y < bgr.rows; ++y) {
    const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
    for (int c = 0; c < 3; ++c) sum += std::abs(row[0][c] - row[bgr.cols - 1][c]);
  }
  return sum / (3.0 * bgr.rows);
}

}  // namespace skyloom::prepare
