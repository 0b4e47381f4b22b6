// The preparation pipeline: the steps in their fixed order, each strength resolved.
#include "prepare/prepare_picture.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "prepare/sky.h"
#include "prepare/steps.h"

namespace skyloom {
namespace {

using prepare::Sky;

// Auto black point: the sky plane plus this many noise deviations, so that most of the sky's noise
// goes to 0 with it (what is left, denoising smooths away) while faint gas is kept. 2 to 3 measure
// alike on the benchmark's skies; 2 keeps more gas.
constexpr double kBlackMargin = 2;
// Auto denoise: the non-local means strength per level of noise left after the black point
// (1 to 3 measure within 0.5 dB of each other; 2.5 is the best of them).
constexpr double kDenoisePerNoise = 2.5;
// Auto smoothing of a raw photograph, in grid pixels: smooths the speckle non-local means leaves
// and what the mesh cannot show anyway (0.7 gains 1 dB less, 2.5 no more).
constexpr double kAutoSmoothing = 1.5;
// Stars stand at least this far above their surroundings: this many deviations of the noise left
// after denoising, and never less than kStarFloor levels, below which nothing reads as a star.
constexpr double kStarNoise = 4;
constexpr double kStarFloor = 12;
// Non-local means leaves about this share of the noise.
constexpr double kNoiseAfterDenoise = 0.35;
// Straight lines along the edges are looked for this deep (grid pixels), and must stand this far
// above the picture inside them (levels, or kLineNoise noise deviations if more).
constexpr double kLineDepth = 4;
constexpr double kLineFloor = 24;
constexpr double kLineNoise = 4;
// Auto fades reach at most this share of the width or height, over a margin darker than kDark.
constexpr double kMaxAutoFade = 0.10;
constexpr int kDark = 8;
// Where the sides of a sky differ by more than this (levels, mean) where they meet, a seam would
// show on the sphere: Auto fades them over at least kSeamFade of the width. A picture is a sky
// where its background follows a smooth surface over at least kSkyShare of it (a photograph of
// anything else, or gas that fills the frame, keeps its sides).
constexpr double kSeamLevels = 3;
constexpr double kSeamFade = 0.02;
constexpr double kSkyShare = prepare::kRawSkyShare;
// JPEG blocking shows as steps across the block borders this many times those elsewhere; a
// picture without blocks measures 1. Steps over kBlockStep levels are edges of the picture's own.
constexpr double kBlocky = 1.3;
constexpr double kBlockStep = 12;
// Auto hot pixels stand this many noise deviations above all their neighbours, and never less
// than kHotFloor levels.
constexpr double kHotNoise = 8;
constexpr double kHotFloor = 40;
// Trails reach at least this far (grid pixels; a quarter of the grid's height) and are at most
// kTrailWidest across, standing as far above their surroundings as a star must.
constexpr double kTrailLength = 120;
constexpr double kTrailWidest = 6;

cv::Mat ToWorkingBgr(const Picture& picture, std::int64_t maxWorkingPixels) {
  const cv::Mat rgb(picture.height, picture.width, CV_8UC3,
                    const_cast<std::uint8_t*>(picture.rgb.data()));
  cv::Mat bgr;
  const std::int64_t pixels = std::int64_t{picture.width} * picture.height;
  if (pixels > maxWorkingPixels) {
    const double scale = std::sqrt(double(maxWorkingPixels) / pixels);
    const cv::Size size(std::max(1, static_cast<int>(picture.width * scale)),
                        std::max(1, static_cast<int>(picture.height * scale)));
    cv::resize(rgb, bgr, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(bgr, bgr, cv::COLOR_RGB2BGR);
  } else {
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  }
  return bgr;
}

Picture FromBgr(const cv::Mat& bgr) {
  Picture picture(bgr.cols, bgr.rows);
  cv::Mat rgb(bgr.rows, bgr.cols, CV_8UC3, picture.rgb.data());
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return picture;
}

// A flat sky at the picture's darkest levels.
Sky FloorOnly(const Sky& sky) {
  Sky floor = sky;
  for (int c = 0; c < 3; ++c) {
    std::fill(std::begin(floor.surface[c]), std::end(floor.surface[c]), 0.0);
    floor.surface[c][0] = sky.floor[c];
  }
  return floor;
}

// The sky model as a picture (red, green, blue), each level clamped to 0..255.
Picture ModelPicture(const Sky& sky, cv::Size size) {
  cv::Mat model = prepare::SkyModel(sky, size), bgr;
  model.convertTo(bgr, CV_8UC3);
  return FromBgr(bgr);
}

double Resolve(const Strength& strength, bool raw, double automatic) {
  return strength.automatic ? (raw ? automatic : 0) : strength.value;
}

void Prepare(cv::Mat& bgr, bool scaled, const PrepareSettings& settings, PrepareReport* report) {
  // Grid pixels to this picture's pixels: across, down, and for round things.
  const double perGridX = bgr.cols / 640.0, perGridY = bgr.rows / 480.0;
  const double perGrid = std::sqrt(perGridX * perGridY);
  // Steps that look at a pixel's neighbourhood need a few pixels each way.
  const bool measured = bgr.cols >= prepare::kLeastMeasured && bgr.rows >= prepare::kLeastMeasured;
  const Sky sky = prepare::EstimateSky(bgr);
  report->skyLevel = sky.level;
  report->noise = sky.noise;
  report->raw = sky.raw;
  double noise = sky.noise;  // what is left of it after each step

  // JPEG blocking, where the picture is still on the grid of its blocks (not scaled).
  if (settings.jpeg && !scaled) {
    report->blockiness = prepare::Blockiness(bgr);
    if (settings.jpegAlways || report->blockiness >= kBlocky) {
      prepare::SoftenBlocks(bgr, kBlockStep);
      report->jpegSoftened = true;
    }
  }
  // Hot pixels.
  if (settings.hotPixels && measured) {
    const double threshold =
        Resolve(settings.hotLevel, sky.raw, std::max(kHotFloor, kHotNoise * noise));
    if (threshold > 0) report->hotPixels = prepare::RemoveHotPixels(bgr, threshold);
  }
  // 1. Black point, then vignetting.
  if (settings.blackPoint) {
    if (!settings.blackLevel.automatic) {
      prepare::ApplyBlackPoint(bgr, settings.blackLevel.value);
      report->blackLevel = settings.blackLevel.value;
    } else if (sky.raw && sky.spread <= prepare::kSkySpread) {
      prepare::ApplyBlackPoint(bgr, sky, kBlackMargin * sky.noise);
      report->blackLevel = sky.level + kBlackMargin * sky.noise;
      report->skyModel = ModelPicture(sky, bgr.size());
      report->skyRise = sky.rise;
      const double grey = (sky.surface[0][0] + sky.surface[1][0] + sky.surface[2][0]) / 3;
      for (int c = 0; c < 3; ++c) report->skyCast[c] = sky.surface[2 - c][0] - grey;
    } else if (sky.raw) {
      // No sky shows: only what lies under the darkest pixels goes.
      prepare::ApplyBlackPoint(bgr, FloorOnly(sky), 0);
      report->blackLevel = (sky.floor[0] + sky.floor[1] + sky.floor[2]) / 3;
    }
    if (report->blackLevel > 0) noise *= 255 / std::max(1.0, 255 - report->blackLevel);
  }
  if (settings.vignetting) {
    report->vignettingPercent = Resolve(settings.vignettingLoss, sky.raw, 100 * sky.vignetting);
    prepare::UndoVignetting(bgr, report->vignettingPercent / 100);
  }
  // 2. Denoise.
  if (settings.denoise && measured) {
    report->denoiseStrength =
        std::min(kMaxDenoise, Resolve(settings.denoiseStrength, sky.raw, kDenoisePerNoise * noise));
    report->smoothing = Resolve(settings.smoothing, sky.raw, kAutoSmoothing);
    prepare::Denoise(bgr, report->denoiseStrength, report->smoothing * perGrid);
    if (report->denoiseStrength > 0) noise *= kNoiseAfterDenoise;
  }
  // Trails, then 3. stars: both stand as far above their surroundings.
  const double standsOut = std::max(kStarFloor, kStarNoise * noise);
  if (settings.trails && measured && (settings.trailsAlways || sky.raw)) {
    const std::vector<prepare::Trail> trails =
        prepare::FindTrails(bgr, kTrailLength * perGrid, kTrailWidest * perGrid, standsOut);
    prepare::RemoveTrails(bgr, trails);
    for (const prepare::Trail& t : trails)
      report->trails.push_back({t.x0, t.y0, t.x1, t.y1, t.width});
  }
  if (settings.stars && measured) {
    report->starSize = Resolve(settings.starSize, sky.raw, kDefaultStarSize);
    report->starsRemoved = prepare::RemoveStars(bgr, report->starSize * perGrid, standsOut);
  }
  // 4. Edges.
  if (settings.edges) {
    if (settings.edgeLines && measured)
      report->edgeLinesRemoved =
          prepare::RemoveEdgeLines(bgr, static_cast<int>(std::ceil(kLineDepth * perGrid)),
                                   std::max(kLineFloor, kLineNoise * noise));
    report->seamDifference = prepare::SeamDifference(bgr);
    const auto fade = [&](const Strength& strength, bool sides) {
      if (!strength.automatic) return strength.value;
      if (!sky.raw) return 0.0;
      const int length = sides ? bgr.cols : bgr.rows;
      const int margin =
          prepare::DarkMargin(bgr, sides, static_cast<int>(kMaxAutoFade * length), kDark);
      const double percent = 100.0 * margin / length;
      const bool skyShows = sky.spread <= prepare::kSkySpread && sky.skyShare >= kSkyShare;
      return sides && skyShows && report->seamDifference > kSeamLevels
                 ? std::max(percent, 100 * kSeamFade)
                 : percent;
    };
    report->sidesPercent = fade(settings.sides, true);
    report->polesPercent = fade(settings.poles, false);
    prepare::FadeEdges(bgr, report->sidesPercent / 100 * bgr.cols,
                       report->polesPercent / 100 * bgr.rows);
  }
}

}  // namespace

Result<PreparedPicture> PreparePicture(const Picture& picture, const PrepareSettings& settings,
                                       std::int64_t maxWorkingPixels) {
  if (picture.empty() || picture.rgb.size() != std::size_t{3} * picture.width * picture.height)
    return Status::Error("The picture to prepare is empty.");
  try {
    cv::Mat bgr = ToWorkingBgr(picture, maxWorkingPixels);
    PreparedPicture result;
    result.report.workingWidth = bgr.cols;
    result.report.workingHeight = bgr.rows;
    const bool scaled = bgr.cols != picture.width || bgr.rows != picture.height;
    Prepare(bgr, scaled, settings, &result.report);
    result.picture = FromBgr(bgr);
    return result;
  } catch (const cv::Exception& error) {
    return Status::Error("Could not prepare the picture: " + error.msg);
  } catch (const std::bad_alloc&) {
    return Status::Error("Could not prepare the picture: not enough memory.");
  }
}

}  // namespace skyloom
