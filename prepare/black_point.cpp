// Step 1, the black point: the sky and everything under it to 0, the rest stretched to full range,
// and the light vignetting took from the corners given back.
#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

#include "prepare/steps.h"

namespace skyloom::prepare {
namespace {

std::uint8_t Stretched(double value, double level) {
  if (value <= level) return 0;
  // A level of 255 or more leaves nothing above it, handled by the test above.
  return cv::saturate_cast<std::uint8_t>((value - level) * 255.0 / (255.0 - level));
}

}  // namespace

void ApplyBlackPoint(cv::Mat& bgr, double level) {
  if (level <= 0) return;
  cv::Mat table(1, 256, CV_8U);
  for (int value = 0; value < 256; ++value) table.at<std::uint8_t>(value) = Stretched(value, level);
  cv::LUT(bgr, table, bgr);
}

void ApplyBlackPoint(cv::Mat& bgr, const Sky& sky, double margin) {
  const cv::Mat model = SkyModel(sky, bgr.size());
  for (int y = 0; y < bgr.rows; ++y) {
    cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
    const cv::Vec3f* level = model.ptr<cv::Vec3f>(y);
    for (int x = 0; x < bgr.cols; ++x)
      for (int c = 0; c < 3; ++c)
        row[x][c] = Stretched(row[x][c], std::max(0.0, level[x][c] + margin));
  }
}

void UndoVignetting(cv::Mat& bgr, double loss) {
  if (loss <= 0) return;
  const cv::Mat kept = Falloff(std::min(loss, kMostUndone), bgr.size());
  for (int y = 0; y < bgr.rows; ++y) {
    cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
    const float* light = kept.ptr<float>(y);
    for (int x = 0; x < bgr.cols; ++x)
      for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<std::uint8_t>(row[x][c] / light[x]);
  }
}

}  // namespace skyloom::prepare
