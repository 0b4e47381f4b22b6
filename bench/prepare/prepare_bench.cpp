// Picture preparation measured: degraded skies drawn by tools/ (today's set, and a harder one with
// the faults of amateur photographs: curved glow, colour cast, vignetting, hot pixels, a trail,
// JPEG) are meshed as they are and after "auto", each render compared with the clean sky; the
// built-in pictures (clean) are meshed with and without "auto", each render compared with the
// picture itself. Meshes are the standard
// pipeline's, made in memory (the mesh Generate BTG makes, without the work files). Prints the
// tables, the share of vertices on stars, the time of "auto", and PASS or FAIL for each target;
// writes a before/after figure of each set.
//
//   prepare_bench [OUTPUT_FOLDER]     (default: the build's prepare folder)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mesh/color_map.h"
#include "platform/picture_image.h"
#include "platform/preview_raster.h"
#include "platform/raster_image.h"
#include "prepare/prepare_picture.h"
#include "quality/standard_mesh.h"
#include "render/image_error.h"
#include "render/mesh_render.h"
#include "tools/degraded_skies.h"
#include "tools/pictures.h"

namespace skyloom {
namespace {

constexpr int kTargets[] = {1000, 4000};
// Targets: mean gain on today's degraded skies and on the harder ones, the least gain of any
// harder one, the most "auto" may cost on a clean picture, and the times of "auto" (milliseconds
// of processor time).
constexpr double kMeanGain = 15;
constexpr double kHarderMeanGain = 10;
constexpr double kLeastGain = 5;
constexpr double kCleanCost = 0.5;
constexpr double kGridMs = 150;
constexpr double kLargeMs = 2000;
// A vertex this close to a star's centre (grid pixels) sits on the star.
constexpr double kStarReach = 3;
constexpr std::uint64_t kSeed = 3;  // the built-in pictures' own seed
// The skies shown in the figures, and the harder sky "auto" is timed on (this many times).
constexpr std::size_t kFigureSkies[] = {1, 4, 9};
constexpr std::size_t kHarderFigureSkies[] = {0, 4, 7};
constexpr std::size_t kTimedSky = 0;
constexpr int kTimedRuns = 7;

RgbImage GridOf(const QImage& picture) { return SampleGridPicture(PreviewRaster(picture)); }

QImage Prepared(const QImage& picture, PrepareReport* report = nullptr,
                std::int64_t maxWorkingPixels = kMaxWorkingPixels) {
  const Result<PreparedPicture> prepared =
      PreparePicture(PictureOf(picture), AutoPreparation(), maxWorkingPixels);
  if (!prepared.ok()) {
    std::fprintf(stderr, "prepare_bench: %s\n", prepared.status().message().c_str());
    std::exit(1);
  }
  if (report) *report = prepared->report;
  return QImageOf(prepared->picture);
}

struct Meshed {
  double psnr = 0;
  double onStars = 0;  // share of vertices within kStarReach of a star centre
  RgbImage render;
};

Meshed MeshAndMeasure(const RgbImage& grid, int target, const RgbImage& reference,
                      const std::vector<bool>& starNear) {
  Meshed result;
  const PlainMesh mesh = StandardMesh(grid, target);
  RenderMesh(mesh, &result.render);
  result.psnr = MeasureError(result.render, reference).psnr;
  if (!starNear.empty() && !mesh.vertices.empty()) {
    int near = 0;
    for (const PlainVertex& v : mesh.vertices)
      near += v.x >= 0 && v.y >= 0 && v.x < 640 && v.y < 480 && starNear[v.y * 640 + v.x];
    result.onStars = double(near) / mesh.vertices.size();
  }
  return result;
}

// Grid pixels within kStarReach of a star's centre: the local maxima of the star field alone
// (brighter than kStarShows), placed on the grid as the preview scales the picture.
constexpr int kStarShows = 40;

std::vector<bool> StarNeighbourhood(const QImage& stars) {
  std::vector<bool> near(640 * 480, false);
  const int reach = static_cast<int>(kStarReach);
  const auto level = [&](int x, int y) {
    const QRgb p = stars.pixel(x, y);
    return std::max({qRed(p), qGreen(p), qBlue(p)});
  };
  for (int y = 1; y + 1 < stars.height(); ++y) {
    for (int x = 1; x + 1 < stars.width(); ++x) {
      const int here = level(x, y);
      bool peak = here >= kStarShows;
      for (int dy = -1; dy <= 1 && peak; ++dy)
        for (int dx = -1; dx <= 1 && peak; ++dx)
          // Ties (a clipped top) count once, at their first pixel.
          peak = (dy == 0 && dx == 0) || level(x + dx, y + dy) < here ||
                 (level(x + dx, y + dy) == here && (dy > 0 || (dy == 0 && dx > 0)));
      if (!peak) continue;
      const double gx = (x + 0.5) * 640.0 / stars.width() - 0.5;
      const double gy = (y + 0.5) * 480.0 / stars.height() - 0.5;
      for (int ny = static_cast<int>(gy) - reach - 1; ny <= gy + reach + 1; ++ny)
        for (int nx = static_cast<int>(gx) - reach - 1; nx <= gx + reach + 1; ++nx)
          if (nx >= 0 && ny >= 0 && nx < 640 && ny < 480 &&
              std::hypot(nx - gx, ny - gy) <= kStarReach)
            near[ny * 640 + nx] = true;
    }
  }
  return near;
}

// One row of the figure, each picture at half size: as photographed, its mesh at 1000
// vertices, after auto, its mesh, the clean sky.
QImage FigureRow(const RgbImage& raw, const RgbImage& rawMesh, const RgbImage& prepared,
                 const RgbImage& preparedMesh, const RgbImage& clean) {
  constexpr int kW = 320, kH = 240, kGap = 4;
  QImage row(5 * kW + 4 * kGap, kH + kGap, QImage::Format_RGB32);
  row.fill(Qt::white);
  QPainter painter(&row);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const RgbImage* images[] = {&raw, &rawMesh, &prepared, &preparedMesh, &clean};
  for (int k = 0; k < 5; ++k)
    painter.drawImage(QRect(k * (kW + kGap), 0, kW, kH), QImageOf(*images[k]));
  return row;
}

// The gains of one set of degraded skies at each target, with the figure of some of them.
struct SetResult {
  std::vector<double> gains[2];
};

void SaveFigure(const std::vector<QImage>& rows, const std::filesystem::path& file) {
  QImage figure(rows[0].width(), rows[0].height() * int(rows.size()), QImage::Format_RGB32);
  {
    QPainter painter(&figure);
    for (std::size_t r = 0; r < rows.size(); ++r)
      painter.drawImage(0, int(r) * rows[0].height(), rows[r]);
  }
  figure.save(QString::fromStdString(file.string()));
}

SetResult MeasureSet(const char* title, const std::vector<art::DegradedSky>& skies,
                     const std::size_t* figureSkies, std::size_t figureCount,
                     const std::filesystem::path& figureFile) {
  std::printf(
      "%s: PSNR (dB) of the standard mesh against the clean sky, as photographed / after auto "
      "(gain),\nand the share of the mesh's vertices within %.0f grid pixels of a star's centre, "
      "as photographed / after auto\n",
      title, kStarReach);
  std::printf("%-16s %-9s | %-22s | %-22s | %-13s | %-13s | %s\n", "sky", "size", "1000 vertices",
              "4000 vertices", "on stars 1000", "on stars 4000", "auto found (levels)");
  SetResult result;
  double onStars[2][2] = {};  // [target][before, after], means
  std::vector<QImage> figureRows;
  for (std::size_t i = 0; i < skies.size(); ++i) {
    const art::DegradedSky& sky = skies[i];
    const RgbImage clean = GridOf(sky.clean);
    const std::vector<bool> starNear = StarNeighbourhood(sky.stars);
    PrepareReport found;
    const RgbImage raw = GridOf(sky.degraded);
    const RgbImage prepared = GridOf(Prepared(sky.degraded, &found));
    std::printf("%-16s %4dx%-4d", sky.name.c_str(), sky.degraded.width(), sky.degraded.height());
    Meshed before[2], after[2];
    for (int t = 0; t < 2; ++t) {
      before[t] = MeshAndMeasure(raw, kTargets[t], clean, starNear);
      after[t] = MeshAndMeasure(prepared, kTargets[t], clean, starNear);
      result.gains[t].push_back(after[t].psnr - before[t].psnr);
      onStars[t][0] += before[t].onStars / skies.size();
      onStars[t][1] += after[t].onStars / skies.size();
      std::printf(" | %5.2f / %5.2f (%+6.2f)", before[t].psnr, after[t].psnr,
                  after[t].psnr - before[t].psnr);
    }
    for (int t = 0; t < 2; ++t)
      std::printf(" | %4.1f%% / %4.1f%%", 100 * before[t].onStars, 100 * after[t].onStars);
    std::printf(
        " | sky %.1f noise %.1f black %.1f h %.1f, %d stars, %d edge lines; rise %.0f, vignetting "
        "%.0f%%, %d hot, %zu trails, blocks %.2f%s, seam %.1f, sides %.1f%%\n",
        found.skyLevel, found.noise, found.blackLevel, found.denoiseStrength, found.starsRemoved,
        found.edgeLinesRemoved, found.skyRise, found.vignettingPercent, found.hotPixels,
        found.trails.size(), found.blockiness, found.jpegSoftened ? " softened" : "",
        found.seamDifference, found.sidesPercent);
    std::fflush(stdout);
    if (std::find(figureSkies, figureSkies + figureCount, i) != figureSkies + figureCount)
      figureRows.push_back(FigureRow(raw, before[0].render, prepared, after[0].render, clean));
  }
  std::printf("%-26s", "mean on stars");
  std::printf(" | %22s | %22s | %4.1f%% / %4.1f%% | %4.1f%% / %4.1f%%\n\n", "", "",
              100 * onStars[0][0], 100 * onStars[0][1], 100 * onStars[1][0], 100 * onStars[1][1]);
  SaveFigure(figureRows, figureFile);
  return result;
}

double ProcessMs(const std::function<void()>& work) {
  const std::clock_t start = std::clock();
  work();
  return 1000.0 * (std::clock() - start) / CLOCKS_PER_SEC;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace
}  // namespace skyloom

int main(int argc, char** argv) {
  using namespace skyloom;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::filesystem::path output = argc > 1 ? argv[1] : SKYLOOM_PREPARE_OUTPUT;
  std::filesystem::create_directories(output);
  bool pass = true;
  const auto report = [&](bool ok, const char* format, auto... values) {
    std::printf("%s  ", ok ? "PASS" : "FAIL");
    std::printf(format, values...);
    std::printf("\n");
    pass = pass && ok;
  };

  // Degraded skies.
  const std::vector<art::DegradedSky> skies = art::DegradedSkies(kSeed);
  const std::vector<art::DegradedSky> harder = art::HarderSkies(kSeed);
  const SetResult today = MeasureSet("Degraded skies", skies, kFigureSkies, std::size(kFigureSkies),
                                     output / "before-after.png");
  const SetResult hard = MeasureSet(
      "Harder degraded skies (curved glow, colour cast, vignetting, hot pixels, trail, "
      "JPEG)",
      harder, kHarderFigureSkies, std::size(kHarderFigureSkies),
      output / "before-after-harder.png");

  // Clean pictures.
  std::printf(
      "Built-in pictures (clean): PSNR (dB) of the standard mesh against the picture, as it is "
      "/ after auto (change)\n");
  struct Named {
    const char* name;
    QImage picture;
  };
  const Named builtIn[] = {
      {"default", art::DefaultPicture(kSeed)},   {"good example", art::GoodExample(kSeed)},
      {"poor example", art::PoorExample(kSeed)}, {"tips", art::TipsBackground(kSeed)},
      {"about", art::AboutBackground(kSeed)},    {"splash title", art::TitlePicture(kSeed)},
  };
  double worstCost = 0;
  for (const Named& picture : builtIn) {
    const RgbImage clean = GridOf(picture.picture);
    PrepareReport found;
    const RgbImage prepared = GridOf(Prepared(picture.picture, &found));
    std::printf("%-26s", picture.name);
    for (int target : kTargets) {
      const double before = MeshAndMeasure(clean, target, clean, {}).psnr;
      const double after = MeshAndMeasure(prepared, target, clean, {}).psnr;
      worstCost = std::max(worstCost, before - after);
      std::printf(" | %5.2f / %5.2f (%+6.2f)", before, after, after - before);
    }
    std::printf(" | noise %.2f, sky %.1f: %s\n", found.noise, found.skyLevel,
                found.raw ? "raw" : "left alone");
    std::fflush(stdout);
  }

  // Speed: processor time of "auto", the conversions to and from Qt images left out.
  std::printf("\nTime of auto (processor milliseconds, median)\n");
  const Picture grid = PictureOf(harder[kTimedSky].degraded);
  std::vector<double> gridMs;
  for (int run = 0; run < kTimedRuns; ++run)
    gridMs.push_back(ProcessMs([&] { (void)PreparePicture(grid, AutoPreparation()); }));
  // A photograph of 6000 x 4000: the same clean sky scaled up, photographed at that size.
  const art::DegradedSky& sky = harder[kTimedSky];
  const QImage largeClean =
      sky.clean.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage largeDegraded = art::Degrade(largeClean, sky.degradation, kSeed + 7);
  const Picture large = PictureOf(largeDegraded);
  std::vector<double> largeMs;
  PreparedPicture largePrepared;
  for (int run = 0; run < 3; ++run)
    largeMs.push_back(
        ProcessMs([&] { largePrepared = PreparePicture(large, AutoPreparation()).value(); }));
  std::printf("640 x 480 (%s): %.1f ms; 6000 x 4000: %.1f ms (worked at %d x %d)\n",
              sky.name.c_str(), Median(gridMs), Median(largeMs), largePrepared.report.workingWidth,
              largePrepared.report.workingHeight);
  // What working at the reduced size changes on the grid, against working at four times its
  // pixels (twice each way).
  const PreparedPicture finer =
      PreparePicture(large, AutoPreparation(), 4 * kMaxWorkingPixels).value();
  const RgbImage reducedGrid = GridOf(QImageOf(largePrepared.picture));
  const RgbImage finerGrid = GridOf(QImageOf(finer.picture));
  const double meanChange = MeasureError(reducedGrid, finerGrid).meanAbsoluteError;
  std::size_t beyondOne = 0;
  for (std::size_t k = 0; k < reducedGrid.rgb.size(); ++k)
    beyondOne += std::abs(reducedGrid.rgb[k] - finerGrid.rgb[k]) > 1;
  const double shareBeyondOne = double(beyondOne) / reducedGrid.rgb.size();
  std::printf(
      "grid result worked at %d x %d against %d x %d: mean change %.2f levels, %.2f%% of the "
      "channels change by more than 1 level\n",
      largePrepared.report.workingWidth, largePrepared.report.workingHeight,
      finer.report.workingWidth, finer.report.workingHeight, meanChange, 100 * shareBeyondOne);

  // Targets.
  std::printf("\n");
  const auto mean = [](const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum / values.size();
  };
  for (int t = 0; t < 2; ++t) {
    report(mean(today.gains[t]) >= kMeanGain,
           "mean gain on today's skies at %d vertices %+.2f dB (target %+.1f)", kTargets[t],
           mean(today.gains[t]), kMeanGain);
    report(mean(hard.gains[t]) >= kHarderMeanGain,
           "mean gain on the harder skies at %d vertices %+.2f dB (target %+.1f)", kTargets[t],
           mean(hard.gains[t]), kHarderMeanGain);
    const double least = std::min(*std::min_element(today.gains[t].begin(), today.gains[t].end()),
                                  *std::min_element(hard.gains[t].begin(), hard.gains[t].end()));
    report(least >= kLeastGain, "least gain of any sky at %d vertices %+.2f dB (target %+.1f)",
           kTargets[t], least, kLeastGain);
  }
  report(worstCost <= kCleanCost,
         "largest cost of auto on a built-in picture %.2f dB (target <= %.1f)", worstCost,
         kCleanCost);
  report(Median(gridMs) <= kGridMs, "auto on 640 x 480 %.1f ms (target <= %.0f)", Median(gridMs),
         kGridMs);
  report(Median(largeMs) <= kLargeMs, "auto on 6000 x 4000 %.1f ms (target <= %.0f)",
         Median(largeMs), kLargeMs);
  report(meanChange <= 1,
         "reduced working size changes the grid by %.2f levels on average "
         "(target <= 1)",
         meanChange);
  std::printf("figures in %s (%s)\n", output.string().c_str(),
              pass ? "all targets met" : "targets missed");
  return 0;
}
