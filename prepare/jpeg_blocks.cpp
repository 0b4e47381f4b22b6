// JPEG blocking: found by the steps across the 8 x 8 block borders, softened by spreading each
// small step over the four pixels around its border.
#include <cmath>
#include <opencv2/core.hpp>

#include "prepare/steps.h"

namespace skyloom::prepare {
namespace {

constexpr int kBlock = 8;

}  // namespace

double Blockiness(const cv::Mat& bgr) {
  if (bgr.cols < 2 * kBlock || bgr.rows < 2 * kBlock) return 1;
  // Steps between horizontal neighbours (x, x + 1) and vertical ones, at a border (x % 8 == 7)
  // and elsewhere.
  double border = 0, inside = 0;
  std::size_t borders = 0, insides = 0;
  for (int y = 0; y + 1 < bgr.rows; ++y) {
    const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
    const cv::Vec3b* next = bgr.ptr<cv::Vec3b>(y + 1);
    const bool rowBorder = y % kBlock == kBlock - 1;
    for (int x = 0; x + 1 < bgr.cols; ++x) {
      const bool columnBorder = x % kBlock == kBlock - 1;
      for (int c = 0; c < 3; ++c) {
        const int across = std::abs(row[x + 1][c] - row[x][c]);
        const int down = std::abs(next[x][c] - row[x][c]);
        (columnBorder ? border : inside) += across;
        (rowBorder ? border : inside) += down;
      }
      borders += 3 * (columnBorder + rowBorder);
      insides += 3 * (2 - columnBorder - rowBorder);
    }
  }
  const double borderMean = border / borders, insideMean = inside / insides;
  // A flat picture has no steps anywhere: no blocks either.
  return insideMean > 0 ? borderMean / insideMean : (borderMean > 0 ? HUGE_VAL : 1);
}

void SoftenBlocks(cv::Mat& bgr, double largestStep) {
  // Pixels a, b | c, d around a border: a step s = c - b is spread as s/4 between each pair.
  const auto soften = [largestStep](std::uint8_t& a, std::uint8_t& b, std::uint8_t& c,
                                    std::uint8_t& d) {
    const double step = double(c) - b;
    if (step == 0 || std::abs(step) > largestStep) return;
    a = cv::saturate_cast<std::uint8_t>(a + step / 8);
    b = cv::saturate_cast<std::uint8_t>(b + 3 * step / 8);
    c = cv::saturate_cast<std::uint8_t>(c - 3 * step / 8);
    d = cv::saturate_cast<std::uint8_t>(d - step / 8);
  };
  for (int y = 0; y < bgr.rows; ++y) {
    cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
    for (int x = kBlock; x + 1 < bgr.cols; x += kBlock)
      for (int c = 0; c < 3; ++c) soften(row[x - 2][c], row[x - 1][c], row[x][c], row[x + 1][c]);
  }
  for (int y = kBlock; y + 1 < bgr.rows; y += kBlock) {
    cv::Vec3b* a = bgr.ptr<cv::Vec3b>(y - 2);
    cv::Vec3b* b = bgr.ptr<cv::Vec3b>(y - 1);
    cv::Vec3b* c = bgr.ptr<cv::Vec3b>(y);
    cv::Vec3b* d = bgr.ptr<cv::Vec3b>(y + 1);
    for (int x = 0; x < bgr.cols; ++x)
      for (int k = 0; k < 3; ++k) soften(a[x][k], b[x][k], c[x][k], d[x][k]);
  }
}

}  // namespace skyloom::prepare
