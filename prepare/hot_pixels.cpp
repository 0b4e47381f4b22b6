// Hot pixels: single pixels far brighter in one channel than every neighbour while their other
// channels are not, replaced by their neighbourhood's median. A star that small is bright in every
// channel.
#include <opencv2/imgproc.hpp>

#include "prepare/steps.h"

namespace skyloom::prepare {

int RemoveHotPixels(cv::Mat& bgr, double threshold) {
  // The largest of the eight neighbours: a dilation by the 3 x 3 square without its centre.
  const cv::Mat ring = (cv::Mat_<std::uint8_t>(3, 3) << 1, 1, 1, 1, 0, 1, 1, 1, 1);
  cv::Mat channels[3], above[3];
  cv::split(bgr, channels);
  for (int c = 0; c < 3; ++c) {
    cv::Mat neighbours;
    cv::dilate(channels[c], neighbours, ring, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT);
    cv::subtract(channels[c], neighbours, above[c]);  // saturates at 0
  }
  cv::Mat anyHot = cv::Mat::zeros(bgr.size(), CV_8U);
  for (int c = 0; c < 3; ++c) {
    // The other channels stand less than half as far above theirs.
    cv::Mat others;
    cv::max(above[(c + 1) % 3], above[(c + 2) % 3], others);
    const cv::Mat hot = (above[c] > threshold) & (others <= threshold / 2);
    if (cv::countNonZero(hot) == 0) continue;
    cv::Mat median;
    cv::medianBlur(channels[c], median, 3);
    median.copyTo(channels[c], hot);
    anyHot |= hot;
  }
  const int replaced = cv::countNonZero(anyHot);
  if (replaced > 0) cv::merge(channels, 3, bgr);
  return replaced;
}

}  // namespace skyloom::prepare
