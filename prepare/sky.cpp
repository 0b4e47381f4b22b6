// The sky's background plane, fitted to the darkest tiles, and the noise from a second-difference
// mask.
#include "prepare/sky.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace skyloom::prepare {
namespace {

// The picture is cut into about this many tiles across (and as many down as keep them square).
constexpr int kTilesAcross = 16;
// The plane is fitted to the darkest share of the tiles, then again to the tiles that lie closest
// to the previous plane, so that a nebula over part of the picture does not lift it.
constexpr double kFirstTileShare = 0.3;
constexpr double kTileShare = 0.4;
constexpr int kFitRounds = 3;

struct Tile {
  double u = 0, v = 0;             // centre, -1..1 across the picture
  std::array<double, 3> median{};  // per channel
  double Grey() const { return (median[0] + median[1] + median[2]) / 3; }
};

std::vector<Tile> MeasureTiles(const cv::Mat& bgr) {
  const int across = kTilesAcross;
  const int down =
      std::max(2, static_cast<int>(std::lround(kTilesAcross * double(bgr.rows) / bgr.cols)));
  std::vector<Tile> tiles;
  for (int ty = 0; ty < down; ++ty) {
    for (int tx = 0; tx < across; ++tx) {
      const int x0 = tx * bgr.cols / across, x1 = (tx + 1) * bgr.cols / across;
      const int y0 = ty * bgr.rows / down, y1 = (ty + 1) * bgr.rows / down;
      if (x1 <= x0 || y1 <= y0) continue;
      std::array<std::array<int, 256>, 3> histogram{};
      for (int y = y0; y < y1; ++y) {
        const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        for (int x = x0; x < x1; ++x)
          for (int c = 0; c < 3; ++c) ++histogram[c][row[x][c]];
      }
      Tile tile;
      tile.u = (x0 + x1) / double(bgr.cols) - 1;
      tile.v = (y0 + y1) / double(bgr.rows) - 1;
      const int half = (x1 - x0) * (y1 - y0) / 2;
      for (int c = 0; c < 3; ++c) {
        int seen = 0, level = 0;
        while ((seen += histogram[c][level]) <= half) ++level;
        tile.median[c] = level;
      }
      tiles.push_back(tile);
    }
  }
  return tiles;
}

// Least-squares plane a + b u + c v through the chosen tiles' channel.
void FitPlane(const std::vector<const Tile*>& chosen, int channel, double plane[3]) {
  cv::Mat a(static_cast<int>(chosen.size()), 3, CV_64F), b(a.rows, 1, CV_64F), x;
  for (int i = 0; i < a.rows; ++i) {
    a.at<double>(i, 0) = 1;
    a.at<double>(i, 1) = chosen[i]->u;
    a.at<double>(i, 2) = chosen[i]->v;
    b.at<double>(i) = chosen[i]->median[channel];
  }
  cv::solve(a, b, x, cv::DECOMP_SVD);
  for (int k = 0; k < 3; ++k) plane[k] = x.at<double>(k);
}

void FitBackground(const cv::Mat& bgr, Sky* sky) {
  std::vector<Tile> tiles = MeasureTiles(bgr);
  std::vector<double> distance(tiles.size());
  for (std::size_t i = 0; i < tiles.size(); ++i) distance[i] = tiles[i].Grey();
  double share = kFirstTileShare;
  for (int round = 0; round < kFitRounds; ++round) {
    std::vector<std::size_t> order(tiles.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return distance[a] < distance[b]; });
    const std::size_t count = std::max<std::size_t>(3, std::lround(share * tiles.size()));
    std::vector<const Tile*> chosen;
    for (std::size_t i = 0; i < count && i < order.size(); ++i) chosen.push_back(&tiles[order[i]]);
    for (int c = 0; c < 3; ++c) FitPlane(chosen, c, sky->plane[c]);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      double plane = 0;
      for (int c = 0; c < 3; ++c) plane += sky->LevelAt(c, tiles[i].u, tiles[i].v) / 3;
      // Tiles above the plane hold gas or stars; below it, only noise: both count as far.
      distance[i] = std::abs(tiles[i].Grey() - plane);
    }
    share = kTileShare;
    if (round + 1 == kFitRounds) {
      double sum = 0;
      for (const Tile* tile : chosen) {
        double plane = 0;
        for (int c = 0; c < 3; ++c) plane += sky->LevelAt(c, tile->u, tile->v) / 3;
        sum += (tile->Grey() - plane) * (tile->Grey() - plane);
      }
      sky->spread = std::sqrt(sum / chosen.size());
    }
  }
  for (int c = 0; c < 3; ++c) sky->level += std::max(0.0, sky->plane[c][0]) / 3;
}

// The noise of one channel: the median response to the second-difference mask below, over the
// pixels whose neighbourhood is neither all black nor all white (clipped, so noise-free there),
// turned into a standard deviation. For white noise of deviation s the mask's response has
// deviation 6 s, and the median of its magnitude is 0.6745 of that.
double ChannelNoise(const cv::Mat& channel) {
  static const cv::Mat kMask = (cv::Mat_<float>(3, 3) << 1, -2, 1, -2, 4, -2, 1, -2, 1);
  cv::Mat response, low, high;
  cv::filter2D(channel, response, CV_32F, kMask, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
  cv::dilate(channel, high, cv::Mat());
  cv::erode(channel, low, cv::Mat());
  std::vector<float> magnitudes;
  magnitudes.reserve(channel.total());
  for (int y = 1; y + 1 < channel.rows; ++y) {
    const float* r = response.ptr<float>(y);
    const std::uint8_t* h = high.ptr<std::uint8_t>(y);
    const std::uint8_t* l = low.ptr<std::uint8_t>(y);
    for (int x = 1; x + 1 < channel.cols; ++x)
      if (h[x] > 0 && l[x] < 255) magnitudes.push_back(std::abs(r[x]));
  }
  if (magnitudes.empty()) return 0;
  auto middle = magnitudes.begin() + magnitudes.size() / 2;
  std::nth_element(magnitudes.begin(), middle, magnitudes.end());
  return *middle / (0.6745 * 6);
}

double SkyShare(const cv::Mat& bgr, const Sky& sky) {
  const double band = std::max(2.0, 2 * sky.noise);
  std::size_t inside = 0;
  for (int y = 0; y < bgr.rows; ++y) {
    const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
    const double v = 2 * (y + 0.5) / bgr.rows - 1;
    for (int x = 0; x < bgr.cols; ++x) {
      const double u = 2 * (x + 0.5) / bgr.cols - 1;
      double grey = 0, plane = 0;
      for (int c = 0; c < 3; ++c) grey += row[x][c] / 3.0, plane += sky.LevelAt(c, u, v) / 3;
      inside += std::abs(grey - plane) <= band;
    }
  }
  return double(inside) / bgr.total();
}

}  // namespace

Sky EstimateSky(const cv::Mat& bgr) {
  Sky sky;
  FitBackground(bgr, &sky);
  cv::Mat channels[3];
  cv::split(bgr, channels);
  for (int c = 0; c < 3; ++c) {
    sky.noise += ChannelNoise(channels[c]) / 3;
    int histogram[256] = {};
    for (int y = 0; y < channels[c].rows; ++y) {
      const std::uint8_t* row = channels[c].ptr<std::uint8_t>(y);
      for (int x = 0; x < channels[c].cols; ++x) ++histogram[row[x]];
    }
    std::size_t seen = 0;
    int level = 0;
    while ((seen += histogram[level]) < channels[c].total() / 100) ++level;
    sky.floor[c] = level;
  }
  sky.skyShare = SkyShare(bgr, sky);
  sky.raw = sky.noise >= kRawNoise || (sky.level >= kRawSkyLevel && sky.skyShare >= kRawSkyShare);
  return sky;
}

}  // namespace skyloom::prepare
