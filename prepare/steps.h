// The preparation steps on an 8-bit, three-channel OpenCV picture (blue, green, red), each
// changing it in place. PreparePicture runs them in order; they are apart so that each can be
// tested alone. Lengths are in pixels of the picture given.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "prepare/sky.h"

namespace skyloom::prepare {

// JPEG blocking: the mean step across the borders of the 8 x 8 blocks a JPEG is coded in, over
// the mean step between other neighbours (1 for a picture without blocks; both directions, all
// channels). 1 for a picture under 16 pixels either way.
double Blockiness(const cv::Mat& bgr);
// Softens the steps across the block borders: where the step between the last pixel of a block
// and the first of the next is at most `largestStep` levels (a larger one is an edge of the
// picture's own), the four pixels around the border are moved so that it is spread evenly over
// them. Each channel, first across the columns' borders, then across the rows'.
void SoftenBlocks(cv::Mat& bgr, double largestStep);

// Hot pixels: a channel value more than `threshold` levels above the same channel of all eight
// neighbours, where the pixel's other channels stand less than half as far above theirs, is
// replaced by the median of its 3 x 3 neighbourhood. Returns how many pixels had a
// channel replaced.
int RemoveHotPixels(cv::Mat& bgr, double threshold);

// Step 1. Every channel value at or under the black level becomes 0; the rest is stretched
// linearly so that 255 stays 255: (value - level) * 255 / (255 - level), rounded. With `sky`, the
// level of channel c at each pixel is the sky's surface there plus `margin`; without it, `level`
// everywhere.
void ApplyBlackPoint(cv::Mat& bgr, double level);
void ApplyBlackPoint(cv::Mat& bgr, const Sky& sky, double margin);
// Gives back the light a vignetting that loses `loss` at the corners took (see Falloff): each
// value divided by 1 - loss r², loss at most kMostUndone.
void UndoVignetting(cv::Mat& bgr, double loss);
inline constexpr double kMostUndone = 0.5;

// Step 2. Non-local means with filter strength `h` (levels; 0 leaves the picture), then a
// Gaussian blur of deviation `sigma` (pixels; 0 leaves it).
void Denoise(cv::Mat& bgr, double h, double sigma);

// A trail found: a straight bright line from (x0, y0) to (x1, y1), `width` pixels across.
struct Trail {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0;
};

// Step 3a. Finds trails: thin straight lines at least `length` pixels long that stand `threshold`
// levels above their surroundings, in any channel, along nearly all of it (a row of stars does
// not), at most `widest` pixels across. What is wider (nebula edges) or curved (filaments) is not a
// trail.
std::vector<Trail> FindTrails(const cv::Mat& bgr, double length, double widest, double threshold);
// Inpaints each trail, with a pixel more each side where its soft edge lies.
void RemoveTrails(cv::Mat& bgr, const std::vector<Trail>& trails);

// Step 3b. Finds stars: compact points at most `size` pixels wide that stand at least `threshold`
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
// fade over it changes next to nothing, yet ends the picture in true black. A few is 0.5% of the
// row's or column's length, and at least one pixel.
int DarkMargin(const cv::Mat& bgr, bool fromSides, int limit, int dark);

// How far the first and the last column differ, where the sides meet on the sphere: the mean over
// the rows and channels of the difference, in levels.
double SeamDifference(const cv::Mat& bgr);

}  // namespace skyloom::prepare
