// Step 2, denoise: OpenCV's non-local means, then an optional Gaussian smoothing.
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "prepare/steps.h"

namespace skyloom::prepare {
namespace {

// Patches of 3 x 3 pixels compared within a 7 x 7 neighbourhood: on sky pictures larger windows
// buy no measurable PSNR and cost up to ten times the time (see bench/prepare).
constexpr int kTemplateWindow = 3;
constexpr int kSearchWindow = 7;

}  // namespace

void Denoise(cv::Mat& bgr, double h, double sigma) {
  // All three channels in one patch distance, so that colour noise is averaged with the same
  // weights as brightness noise.
  if (h > 0)
    cv::fastNlMeansDenoising(bgr, bgr, static_cast<float>(h), kTemplateWindow, kSearchWindow);
  if (sigma > 0) cv::GaussianBlur(bgr, bgr, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
}

}  // namespace skyloom::prepare
