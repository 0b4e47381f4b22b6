// The sky's background surface, fitted to the tiles that show sky, its vignetting, and the noise
// from a second-difference mask.
#include "prepare/sky.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <utility>
#include <vector>

namespace skyloom::prepare {
namespace {

// The picture is cut into about this many tiles across (and as many down as keep them square):
// enough for a surface of degree 3 to be pinned down in every corner.
constexpr int kTilesAcross = 20;
// The sky to begin with: in each of kRegions x kRegions parts of the picture, the darkest
// kFirstShare of its tiles, so that a glow rising to a corner is sampled in that corner too (the
// darkest tiles of the whole picture would all lie away from it); and also, apart, the darkest
// kFirstShare of all tiles, which keeps clear of gas that fills whole regions.
constexpr int kRegions = 5;
constexpr double kFirstShare = 0.3;
// Then the surface is fitted to the sky tiles kFitRounds times, each time keeping the tiles within
// kKeepAbove robust deviations over it and kKeepBelow under it (a tile far above holds gas or a
// star; far below, a dark cloud). A part of the picture filled with gas gives first tiles far
// above the others', which the first fit leaves out.
// The robust deviation is taken as at least kLeastDeviation levels: a real sky follows a surface
// of low degree only so closely, and its tiles a little further from it are still sky.
constexpr int kFitRounds = 4;
constexpr double kLeastDeviation = 1.5;
// Surfaces of each degree from 1 to kSurfaceDegree are fitted so, from each beginning; the lowest
// degree whose tiles lie within kDegreeSlack levels (root mean square) as close to it as the
// closest one's is taken.
// Where gas covers the middle, no tile pins a higher degree's surface down there, and it may
// bulge into the gas; a glow rising to a corner as a curve needs the higher degree to be followed.
constexpr double kDegreeSlack = 0.25;
constexpr double kKeepAbove = 2.5;
constexpr double kKeepBelow = 4;
// Vignetting shows as corners darker than the centre by at least this share of a sky at least
// kLeastVignetted levels bright; fainter skies show none that can be told from a glow.
constexpr double kLeastVignetting = 0.04;
constexpr double kLeastVignetted = 5;
constexpr double kMostVignetting = 0.5;

constexpr int TermsOfDegree(int degree) { return (degree + 1) * (degree + 2) / 2; }

struct Tile {
  double u = 0, v = 0;             // centre, -1..1 across the picture
  std::array<double, 3> median{};  // per channel
  double Grey() const { return (median[0] + median[1] + median[2]) / 3; }
};

struct Tiles {
  int across = 0, down = 0;
  std::vector<Tile> tiles;  // row after row
};

Tiles MeasureTiles(const cv::Mat& bgr) {
  Tiles result;
  result.across = std::min(kTilesAcross, bgr.cols);
  result.down = std::clamp(
      static_cast<int>(std::lround(double(result.across) * bgr.rows / bgr.cols)), 1, bgr.rows);
  for (int ty = 0; ty < result.down; ++ty) {
    for (int tx = 0; tx < result.across; ++tx) {
      const int x0 = tx * bgr.cols / result.across, x1 = (tx + 1) * bgr.cols / result.across;
      const int y0 = ty * bgr.rows / result.down, y1 = (ty + 1) * bgr.rows / result.down;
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
      result.tiles.push_back(tile);
    }
  }
  return result;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  auto middle = values.begin() + values.size() / 2;
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Least-squares surface of `terms` terms through the chosen tiles' channel; the higher terms 0.
void FitSurface(const std::vector<const Tile*>& chosen, int channel, int terms,
                double surface[kSurfaceTerms]) {
  cv::Mat a(static_cast<int>(chosen.size()), terms, CV_64F), b(a.rows, 1, CV_64F), x;
  for (int i = 0; i < a.rows; ++i) {
    double all[kSurfaceTerms];
    SurfaceTerms(chosen[i]->u, chosen[i]->v, all);
    for (int k = 0; k < terms; ++k) a.at<double>(i, k) = all[k];
    b.at<double>(i) = chosen[i]->median[channel];
  }
  cv::solve(a, b, x, cv::DECOMP_SVD);
  for (int k = 0; k < kSurfaceTerms; ++k) surface[k] = k < terms ? x.at<double>(k) : 0;
}

double GreyAt(const Sky& sky, double u, double v) {
  return (sky.LevelAt(0, u, v) + sky.LevelAt(1, u, v) + sky.LevelAt(2, u, v)) / 3;
}

// The tiles that are sky to begin with: the darkest of the whole picture.
std::vector<bool> DarkestTiles(const Tiles& tiles) {
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t i = 0; i < tiles.tiles.size(); ++i) order.push_back({tiles.tiles[i].Grey(), i});
  std::sort(order.begin(), order.end());
  std::vector<bool> sky(order.size(), false);
  const std::size_t count = std::max<std::size_t>(1, std::lround(kFirstShare * order.size()));
  for (std::size_t k = 0; k < count && k < order.size(); ++k) sky[order[k].second] = true;
  return sky;
}

// The tiles that are sky to begin with: the darkest of each region.
std::vector<bool> RegionsDarkestTiles(const Tiles& tiles) {
  std::vector<bool> sky(tiles.tiles.size(), false);
  for (int ry = 0; ry < kRegions; ++ry) {
    for (int rx = 0; rx < kRegions; ++rx) {
      std::vector<std::pair<double, std::size_t>> region;
      for (int ty = ry * tiles.down / kRegions; ty < (ry + 1) * tiles.down / kRegions; ++ty)
        for (int tx = rx * tiles.across / kRegions; tx < (rx + 1) * tiles.across / kRegions; ++tx) {
          const std::size_t i = std::size_t(ty) * tiles.across + tx;
          region.push_back({tiles.tiles[i].Grey(), i});
        }
      std::sort(region.begin(), region.end());
      const std::size_t count = std::max<std::size_t>(1, std::lround(kFirstShare * region.size()));
      for (std::size_t k = 0; k < count && k < region.size(); ++k) sky[region[k].second] = true;
    }
  }
  // A picture of fewer tiles than regions: every tile.
  if (std::find(sky.begin(), sky.end(), true) == sky.end()) sky.assign(sky.size(), true);
  return sky;
}

// The surface of `degree` fitted to the sky tiles, beginning with `kept`, and its spread.
void FitOfDegree(const Tiles& tiles, int degree, std::vector<bool> kept, Sky* sky) {
  std::vector<double> residual(tiles.tiles.size());
  std::vector<const Tile*> chosen;
  for (int round = 0; round < kFitRounds; ++round) {
    chosen.clear();
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i]) chosen.push_back(&tiles.tiles[i]);
    // A surface needs more tiles than terms to be pinned down; a few tiles give a lower degree.
    int fitted = degree;
    while (fitted > 0 && int(chosen.size()) < 2 * TermsOfDegree(fitted)) --fitted;
    for (int c = 0; c < 3; ++c) FitSurface(chosen, c, TermsOfDegree(fitted), sky->surface[c]);
    std::vector<double> keptResiduals;
    for (std::size_t i = 0; i < tiles.tiles.size(); ++i) {
      residual[i] = tiles.tiles[i].Grey() - GreyAt(*sky, tiles.tiles[i].u, tiles.tiles[i].v);
      if (kept[i]) keptResiduals.push_back(residual[i]);
    }
    const double middle = Median(keptResiduals);
    for (double& r : keptResiduals) r = std::abs(r - middle);
    const double deviation = std::max(kLeastDeviation, 1.4826 * Median(keptResiduals));
    for (std::size_t i = 0; i < kept.size(); ++i)
      kept[i] = residual[i] <= middle + kKeepAbove * deviation &&
                residual[i] >= middle - kKeepBelow * deviation;
  }
  double sum = 0;
  for (const Tile* tile : chosen) {
    const double distance = tile->Grey() - GreyAt(*sky, tile->u, tile->v);
    sum += distance * distance;
  }
  sky->spread = std::sqrt(sum / chosen.size());
}

void FitBackground(const cv::Mat& bgr, Sky* sky) {
  const Tiles tiles = MeasureTiles(bgr);
  // Each degree from both beginnings; the lower degree first.
  std::vector<Sky> fits;
  double closest = HUGE_VAL;
  for (int degree = 1; degree <= kSurfaceDegree; ++degree) {
    for (const std::vector<bool>& first : {RegionsDarkestTiles(tiles), DarkestTiles(tiles)}) {
      fits.emplace_back();
      FitOfDegree(tiles, degree, first, &fits.back());
      closest = std::min(closest, fits.back().spread);
    }
  }
  std::size_t chosen = 0;
  while (fits[chosen].spread > closest + kDegreeSlack) ++chosen;
  *sky = fits[chosen];
  for (int c = 0; c < 3; ++c) sky->level += std::max(0.0, sky->surface[c][0]) / 3;
  std::vector<double> greys;
  for (const Tile& tile : tiles.tiles) greys.push_back(tile.Grey());
  std::sort(greys.begin(), greys.end());
  const std::size_t darkest = std::max<std::size_t>(1, std::lround(kFirstShare * greys.size()));
  for (std::size_t i = 0; i < darkest; ++i) sky->lift += greys[i] / darkest;
}

// The surface's rise, and its vignetting: the grey surface sampled on a grid is fitted to
// a + b u + c v + d r²; corners darker than the centre by -d / a is the share vignetting takes.
void MeasureShape(cv::Size size, Sky* sky) {
  constexpr int kSamples = 17;
  const double w2 = double(size.width) * size.width, h2 = double(size.height) * size.height;
  cv::Mat a(kSamples * kSamples, 4, CV_64F), b(a.rows, 1, CV_64F), x;
  double lowest = HUGE_VAL, highest = -HUGE_VAL;
  for (int j = 0; j < kSamples; ++j) {
    for (int i = 0; i < kSamples; ++i) {
      const double u = 2.0 * i / (kSamples - 1) - 1, v = 2.0 * j / (kSamples - 1) - 1;
      const double grey = GreyAt(*sky, u, v);
      lowest = std::min(lowest, grey), highest = std::max(highest, grey);
      const int row = j * kSamples + i;
      a.at<double>(row, 0) = 1;
      a.at<double>(row, 1) = u;
      a.at<double>(row, 2) = v;
      a.at<double>(row, 3) = (u * u * w2 + v * v * h2) / (w2 + h2);
      b.at<double>(row) = grey;
    }
  }
  sky->rise = highest - lowest;
  cv::solve(a, b, x, cv::DECOMP_SVD);
  const double centre = x.at<double>(0), corners = x.at<double>(3);
  const double loss = centre >= kLeastVignetted ? -corners / centre : 0;
  sky->vignetting = loss >= kLeastVignetting ? std::min(loss, kMostVignetting) : 0;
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

// Measured on every other pixel of every other row, which gives the share to well within a
// percent on any picture the preparation works on, for a quarter of the time.
double SkyShare(const cv::Mat& bgr, const Sky& sky) {
  const double band = std::max(2.0, 2 * sky.noise);
  const cv::Mat model = SkyModel(sky, bgr.size());
  std::size_t inside = 0, measured = 0;
  for (int y = 0; y < bgr.rows; y += 2) {
    const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
    const cv::Vec3f* level = model.ptr<cv::Vec3f>(y);
    for (int x = 0; x < bgr.cols; x += 2, ++measured) {
      const double grey = (row[x][0] + row[x][1] + row[x][2]) / 3.0;
      const double surface = (level[x][0] + level[x][1] + level[x][2]) / 3.0;
      inside += std::abs(grey - surface) <= band;
    }
  }
  return double(inside) / measured;
}

}  // namespace

void SurfaceTerms(double u, double v, double terms[kSurfaceTerms]) {
  int k = 0;
  for (int degree = 0; degree <= kSurfaceDegree; ++degree)
    for (int j = 0; j <= degree; ++j) terms[k++] = std::pow(u, degree - j) * std::pow(v, j);
}

double Sky::LevelAt(int channel, double u, double v) const {
  double terms[kSurfaceTerms];
  SurfaceTerms(u, v, terms);
  double level = 0;
  for (int k = 0; k < kSurfaceTerms; ++k) level += surface[channel][k] * terms[k];
  return level;
}

cv::Mat SkyModel(const Sky& sky, cv::Size size) {
  cv::Mat model(size, CV_32FC3);
  std::vector<double> us(size.width);
  for (int x = 0; x < size.width; ++x) us[x] = 2 * (x + 0.5) / size.width - 1;
  for (int y = 0; y < size.height; ++y) {
    const double v = 2 * (y + 0.5) / size.height - 1;
    // Along the row the surface is a polynomial in u: its coefficient of u^i gathers the terms
    // u^i v^j.
    double alongRow[3][kSurfaceDegree + 1] = {};
    for (int c = 0; c < 3; ++c) {
      int k = 0;
      for (int degree = 0; degree <= kSurfaceDegree; ++degree)
        for (int j = 0; j <= degree; ++j)
          alongRow[c][degree - j] += sky.surface[c][k++] * std::pow(v, j);
    }
    cv::Vec3f* row = model.ptr<cv::Vec3f>(y);
    for (int x = 0; x < size.width; ++x) {
      const double u = us[x];
      for (int c = 0; c < 3; ++c) {
        double level = 0;
        for (int i = kSurfaceDegree; i >= 0; --i) level = level * u + alongRow[c][i];
        row[x][c] = static_cast<float>(level);
      }
    }
  }
  return model;
}

cv::Mat Falloff(double loss, cv::Size size) {
  cv::Mat kept(size, CV_32F);
  const double cx = size.width / 2.0, cy = size.height / 2.0;
  const double halfDiagonal2 = cx * cx + cy * cy;
  for (int y = 0; y < size.height; ++y) {
    float* row = kept.ptr<float>(y);
    const double dy = y + 0.5 - cy;
    for (int x = 0; x < size.width; ++x) {
      const double dx = x + 0.5 - cx;
      row[x] = static_cast<float>(1 - loss * (dx * dx + dy * dy) / halfDiagonal2);
    }
  }
  return kept;
}

Sky EstimateSky(const cv::Mat& bgr) {
  Sky sky;
  if (bgr.cols < kLeastMeasured || bgr.rows < kLeastMeasured) return sky;
  FitBackground(bgr, &sky);
  MeasureShape(bgr.size(), &sky);
  // A surface through gas is no sky, and its fall-off none of the lens's.
  if (sky.spread > kSkySpread) sky.vignetting = 0;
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
  sky.raw = sky.noise >= kRawNoise || (sky.lift >= kRawSkyLevel && sky.skyShare >= kRawSkyShare) ||
            (sky.lift >= kLiftedSky && sky.noise >= kJpegNoise);
  return sky;
}

}  // namespace skyloom::prepare
