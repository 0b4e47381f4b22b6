// Trails of satellites and aircraft: thin bright lines that stand above their surroundings (a
// top-hat keeps what is narrower than a square, so broad gas and its edges go), long parts of them
// joined into straight segments by a probabilistic Hough transform, each segment kept where it is
// bright along nearly all its length, then inpainted.
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "prepare/steps.h"

namespace skyloom::prepare {
namespace {

// A trail is bright at this share of the points along it at least (a line through a row of stars
// or along a dashed filament is not).
constexpr double kLeastFill = 0.85;
// Parts of the bright mask shorter than this share of a trail's length are stars and specks, left
// out before the lines are looked for.
constexpr double kLeastPart = 0.25;
// Segments this close in direction (radians) and position (pixels beyond the widest trail) are
// one trail.
constexpr double kSameDirection = 0.035;
// A trail is inpainted with this many pixels more each side, where its soft edge lies, looking
// this far around.
constexpr int kTrailEdge = 1;
constexpr double kInpaintRadius = 3;

struct Line {
  double x = 0, y = 0;      // a point on it
  double dx = 0, dy = 0;    // unit direction
  double from = 0, to = 0;  // extent along the direction from the point

  double NormalX() const { return -dy; }
  double NormalY() const { return dx; }
};

bool BrightAt(const cv::Mat& bright, double x, double y) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  return ix >= 0 && iy >= 0 && ix < bright.cols && iy < bright.rows &&
         bright.at<std::uint8_t>(iy, ix);
}

bool Inside(const cv::Mat& bright, double x, double y) {
  return x >= 0 && y >= 0 && x < bright.cols && y < bright.rows;
}

// How many bright pixels the line's normal meets within `reach` of the point `s` along the line.
int BrightAcross(const cv::Mat& bright, const Line& line, double s, double reach) {
  const double x = line.x + s * line.dx, y = line.y + s * line.dy;
  int count = 0;
  for (double t = -reach; t <= reach; t += 1)
    count += BrightAt(bright, x + t * line.NormalX(), y + t * line.NormalY());
  return count;
}

// Carries the line's ends outwards while its brightness goes on (gaps under `gap` bridged).
void Extend(const cv::Mat& bright, Line* line, double reach, double gap) {
  for (double* end : {&line->to, &line->from}) {
    const double step = end == &line->to ? 1 : -1;
    double s = *end, misses = 0;
    while (misses <= gap) {
      s += step;
      if (!Inside(bright, line->x + s * line->dx, line->y + s * line->dy)) break;
      if (BrightAcross(bright, *line, s, reach) > 0)
        *end = s, misses = 0;
      else
        ++misses;
    }
  }
}

}  // namespace

std::vector<Trail> FindTrails(const cv::Mat& bgr, double length, double widest, double threshold) {
  if (length < 2 || widest < 1 || std::max(bgr.cols, bgr.rows) < length) return {};
  // What stands above a square twice as wide as the widest trail (a square, unlike a disc, is
  // opened by two passes of one dimension each: a fifth of the time of a disc of that width), in
  // any channel: over gas that fills one channel to white, a trail still stands out in the others.
  const int side = 2 * static_cast<int>(std::ceil(widest)) + 1;
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side));
  cv::Mat channels[3], tophat, above;
  cv::split(bgr, channels);
  for (int c = 0; c < 3; ++c) {
    cv::morphologyEx(channels[c], c == 0 ? tophat : above, cv::MORPH_TOPHAT, square,
                     cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    if (c > 0) cv::max(tophat, above, tophat);
  }
  const cv::Mat bright = tophat >= threshold;
  // Only the long parts.
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(bright, labels, stats, centroids, 8, CV_32S);
  std::vector<std::uint8_t> isLong(count, 0);
  bool any = false;
  for (int i = 1; i < count; ++i) {
    const int extent =
        std::max(stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    isLong[i] = extent >= kLeastPart * length;
    any = any || isLong[i];
  }
  if (!any) return {};
  cv::Mat parts = cv::Mat::zeros(bright.size(), CV_8U);
  for (int y = 0; y < labels.rows; ++y) {
    const int* label = labels.ptr<int>(y);
    std::uint8_t* p = parts.ptr<std::uint8_t>(y);
    for (int x = 0; x < labels.cols; ++x) p[x] = isLong[label[x]] ? 255 : 0;
  }
  std::vector<cv::Vec4i> segments;
  cv::HoughLinesP(parts, segments, 1, CV_PI / 360, static_cast<int>(length / 2), length,
                  std::max(3.0, widest));

  // Segments to lines, those of one trail joined.
  std::vector<Line> lines;
  for (const cv::Vec4i& segment : segments) {
    Line line;
    const double dx = segment[2] - segment[0], dy = segment[3] - segment[1];
    const double norm = std::hypot(dx, dy);
    line.x = segment[0] + 0.5, line.y = segment[1] + 0.5;
    line.dx = dx / norm, line.dy = dy / norm;
    line.to = norm;
    bool joined = false;
    for (Line& other : lines) {
      const double cross = std::abs(other.dx * line.dy - other.dy * line.dx);
      const double apart =
          std::abs((line.x - other.x) * other.NormalX() + (line.y - other.y) * other.NormalY());
      if (cross > kSameDirection || apart > widest + 1) continue;
      const double s0 = (line.x - other.x) * other.dx + (line.y - other.y) * other.dy;
      const double s1 = s0 + line.to * (line.dx * other.dx + line.dy * other.dy);
      other.from = std::min({other.from, s0, s1});
      other.to = std::max({other.to, s0, s1});
      joined = true;
      break;
    }
    if (!joined) lines.push_back(line);
  }

  std::vector<Trail> trails;
  const double reach = widest / 2 + 1;
  for (Line& line : lines) {
    Extend(bright, &line, reach, 2 * widest + 2);
    int filled = 0, samples = 0;
    std::vector<int> widths;
    for (double s = line.from; s <= line.to; s += 1, ++samples) {
      if (BrightAcross(bright, line, s, reach) == 0) continue;
      ++filled;
      widths.push_back(BrightAcross(bright, line, s, widest + 2));
    }
    if (samples == 0 || line.to - line.from < length || filled < kLeastFill * samples) continue;
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    const double width = widths[widths.size() / 2];
    if (width > widest) continue;
    trails.push_back({line.x + line.from * line.dx, line.y + line.from * line.dy,
                      line.x + line.to * line.dx, line.y + line.to * line.dy, width});
  }
  return trails;
}

void RemoveTrails(cv::Mat& bgr, const std::vector<Trail>& trails) {
  if (trails.empty()) return;
  cv::Mat mask = cv::Mat::zeros(bgr.size(), CV_8U);
  for (const Trail& trail : trails) {
    const int thickness = static_cast<int>(std::ceil(trail.width)) + 2 * kTrailEdge;
    cv::line(mask, cv::Point(static_cast<int>(trail.x0), static_cast<int>(trail.y0)),
             cv::Point(static_cast<int>(trail.x1), static_cast<int>(trail.y1)), cv::Scalar(255),
             thickness, cv::LINE_8);
  }
  InpaintRegions(bgr, mask, kInpaintRadius);
}

}  // namespace skyloom::prepare
