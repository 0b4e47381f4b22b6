// Inpainting region by region: OpenCV's inpainting keeps its front in a sorted list, so its time
// grows with the square of a mask's size; many small regions done one at a time in a crop of
// their own cost what they cover (5 s become 0.15 s for a thousand stars on 1357 x 905).
#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "prepare/steps.h"

namespace skyloom::prepare {

void InpaintRegions(cv::Mat& bgr, const cv::Mat& mask, double radius) {
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  // The crop reaches as far beyond the region as the inpainting looks, and a pixel more.
  const int margin = static_cast<int>(std::ceil(radius)) + 1;
  const cv::Rect picture(0, 0, bgr.cols, bgr.rows);
  for (int i = 1; i < count; ++i) {
    const cv::Rect crop = cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT) - margin,
                                   stats.at<int>(i, cv::CC_STAT_TOP) - margin,
                                   stats.at<int>(i, cv::CC_STAT_WIDTH) + 2 * margin,
                                   stats.at<int>(i, cv::CC_STAT_HEIGHT) + 2 * margin) &
                          picture;
    // Every masked pixel of the crop is filled (a neighbour's star is no source), but only this
    // region's are kept: the neighbour gets its own crop.
    cv::Mat filled;
    cv::inpaint(bgr(crop), mask(crop), filled, radius, cv::INPAINT_TELEA);
    filled.copyTo(bgr(crop), labels(crop) == i);
  }
}

}  // namespace skyloom::prepare
