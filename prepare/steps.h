// The four preparation steps on an 8-bit, three-channel OpenCV picture (blue, green, red), each
// changing it in place. PreparePicture runs them in order; they are apart so that each can be
// tested alone. Lengths are in pixels of the picture given.
#pragma once

#include <opencv2/core.hpp>

#include "prepare/sky.h"

namespace skyloom::prepare {

// Step 1. Every channel value at or under the black level becomes 0; the rest is stretched
// linearly so that 255 stays 255: (value - level) * 255 / (255 - level), rounded. With `sky`, the
// level of channel c at each pixel is the sky's plane there plus `margin`; without it, `level`
// everywhere.
void ApplyBlackPoint(cv::Mat& bgr, double level);
void ApplyBlackPoint(cv::Mat& bgr, const Sky& sky, double margin);

// Step 2. Non-local means with filter strength `h` (levels; 0 leaves the picture), then a
// Gaussian blur of deviation `sigma` (pixels; 0 leaves it).
void Denoise(cv::Mat& bgr, double h, double sigma);

// Step 3. Finds stars: compact points at most `size` pixels wide that stand at least `threshold`
// levels above their surroundings, and inpaints each (with a small ring around it, where its glow
// lies) from the pixels around. Returns how many it removed.
int RemoveStars(cv::Mat& bgr, double size, double threshold);

// Step 4a. Inpaints the straight lines that run along an edge: a row or column within `depth`
// pixels of an edge that is brighter, along most of its length, than the picture just inside it
// by at least `threshold` levels. Returns how many rows and columns it inpainted.
int RemoveEdgeLines(cv::Mat& bgr, int depth, double threshold);

// Step 4b. Multiplies each pixel by ramp(distance from the left or right edge, sideWidth) times
// ramp(distance from the top or bottom edge, poleWidth), distances measured from the edge to the
// pixel's centre: ramp(d, w) = t² (3 - 2 t) with t = d / w below 1, else 1 (and 1 when w is 0).
void FadeEdges(cv::Mat& bgr, double sideWidth, double poleWidth);
double FadeRamp(double distance, double width);

// Fills the pixels of `mask` (8-bit, non-zero where to fill) from the pixels around them with
// OpenCV's Telea inpainting, looking `radius` pixels around, each connected region on its own.
void InpaintRegions(cv::Mat& bgr, const cv::Mat& mask, double radius);

// The widest band along the left and right sides (fromSides) or along the top and bottom, at most
// `limit` pixels, in which no more than a few pixels in a row or column exceed `dark` levels: a
// fade over it changes next to nothing, yet ends the picture in true black.
int DarkMargin(const cv::Mat& bgr, bool fromSides, int limit, int dark);

}  // namespace skyloom::prepare
