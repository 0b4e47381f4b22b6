// Best quality against the standard pipeline: the real Generate BTG (export, terra, read, colour,
// cull) on a set of pictures at vertex targets from 250 to 30000, each mesh rendered on the grid
// and measured against the picture. The set is the drawn skies and built-in pictures, and views of
// a real photograph (the Hubble eXtreme Deep Field, fetched by fetch-photos into the build's
// quality-photos folder), which the goals are held on. Prints the table, a summary per set and the
// targets, PASS or FAIL, and writes a chart of PSNR against vertex target and the renders of one
// drawn picture at 1000 vertices and of one photograph at 4000 as PNGs.
//
//   quality_bench [OUTPUT_FOLDER [PHOTO_FOLDER]]     (defaults: the build's quality folders)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "mesh/color_map.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/mesh_commands.h"
#include "platform/command_file.h"
#include "platform/preview_raster.h"
#include "render/image_error.h"
#include "render/mesh_render.h"
#include "tools/quality_pictures.h"

namespace skyloom {
namespace {

constexpr int kTargets[] = {250, 500, 1000, 2000, 4000, 8000, 15000, 30000};
// The targets summed up per set of pictures.
constexpr int kSummaryTargets[] = {1000, 4000, 15000};
// The goals, on the photographs: mean gain at 1000 and at 4000, the least gain of any photograph
// there; on the drawn set the mean and least gains it has long met; and Best's Generate BTG time
// at 4000 against the standard pipeline's.
struct GainGoal {
  int target;
  double mean;
  double least;
};
constexpr GainGoal kPhotoGoals[] = {{1000, 7.5, 4.0}, {4000, 6.5, 4.0}};
constexpr GainGoal kDrawnGoals[] = {{1000, 6.0, 3.0}, {4000, 6.0, 3.0}};
constexpr double kTimeRatio = 3.0;
// Generate BTG at 4000 vertices is timed this many times in each mode, alternating, and the
// medians compared, so that a busy moment of the machine touches both alike.
constexpr int kTimedRuns = 15;
// The pictures whose renders are written, and the targets they show: the two-hue nebula at 1000,
// the first zoomed view of the photograph at 4000.
constexpr std::size_t kShownPicture = 0;
constexpr int kShownTarget = 1000;
constexpr const char* kShownPhoto = "deep field, zoom 1";
constexpr int kShownPhotoTarget = 4000;

// The photograph, 1000 x 872, and the views of it measured: the whole of it stretched to the
// grid as Load Image stretches a picture, five 640 x 480 windows taken pixel for pixel (the
// corners and the centre), and two 320 x 240 windows around bright galaxies, stretched twice over
// (smooth, as a close-up of a photograph is).
constexpr const char* kPhotoFile = "hubble_deep_field.jpg";
struct PhotoView {
  const char* name;
  int left, top, width, height;  // of the photograph; width 0: the whole of it
};
constexpr PhotoView kPhotoViews[] = {
    {"deep field, whole", 0, 0, 0, 0},         {"deep field, NW", 0, 0, 640, 480},
    {"deep field, NE", 360, 0, 640, 480},      {"deep field, SW", 0, 392, 640, 480},
    {"deep field, SE", 360, 392, 640, 480},    {"deep field, centre", 180, 196, 640, 480},
    {"deep field, zoom 1", 150, 40, 320, 240}, {"deep field, zoom 2", 560, 380, 320, 240},
};

struct SetPicture {
  art::NamedPicture named;
  bool photo = false;
};

// The photograph's views; none, with a message, when the photograph is not there.
std::vector<SetPicture> PhotoViews(const std::filesystem::path& folder) {
  const QImage photo(QString::fromStdString((folder / kPhotoFile).string()));
  if (photo.isNull()) {
    std::fprintf(stderr,
                 "quality_bench: no photograph %s in %s (bench/quality/fetch-photos fetches it)\n",
                 kPhotoFile, folder.string().c_str());
    return {};
  }
  std::vector<SetPicture> views;
  for (const PhotoView& view : kPhotoViews) {
    const QImage part =
        view.width == 0 ? photo : photo.copy(view.left, view.top, view.width, view.height);
    views.push_back({{view.name, part}, true});
  }
  return views;
}

struct Measured {
  double psnr = 0;
  int vertices = 0;
  int polygons = 0;
  RgbImage render;
};

double Generate(const ColorSource& picture, const std::filesystem::path& folder, int target,
                MeshQuality quality) {
  const auto start = std::chrono::steady_clock::now();
  const RunOutcome result =
      GenerateBtg(picture, {}, folder, target, SystemProcesses(), IfFolderBusy::kWait, quality);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!result.status.ok()) {
    std::fprintf(stderr, "quality_bench: %s\n", result.status.message().c_str());
    std::exit(1);
  }
  return ms;
}

Measured Measure(const ColorSource& shown, const RgbImage& picture,
                 const std::filesystem::path& folder, int target, MeshQuality quality) {
  Generate(shown, folder, target, quality);
  Measured result;
  result.vertices = Mesh().vertexCount;
  result.polygons = Mesh().faceCount;
  RenderMesh(CopyMeshTables(), &result.render);
  result.psnr = MeasureError(result.render, picture).psnr;
  return result;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double x : values) sum += x;
  return sum / static_cast<double>(values.size());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Save(const QImage& image, const std::filesystem::path& path) {
  image.save(QString::fromStdString(path.string()));
}

QImage ToImage(const RgbImage& image) {
  QImage out(RgbImage::kWidth, RgbImage::kHeight, QImage::Format_RGB888);
  for (int y = 0; y < RgbImage::kHeight; ++y)
    std::copy_n(image.Pixel(0, y), 3 * RgbImage::kWidth, out.scanLine(y));
  return out;
}

// PSNR against vertex target on a log scale: every picture faint, the set's mean bold, the
// standard pipeline grey-blue and Best orange.
QImage Chart(const std::vector<std::string>& names,
             const std::map<MeshQuality, std::vector<std::vector<double>>>& psnr) {
  constexpr int kW = 900, kH = 560, kLeft = 70, kRight = 20, kTop = 40, kBottom = 60;
  double low = 1e9, high = -1e9;
  for (const auto& [quality, rows] : psnr)
    for (const auto& row : rows)
      for (double p : row) low = std::min(low, p), high = std::max(high, p);
  low = std::floor(low / 5) * 5;
  high = std::ceil(high / 5) * 5;
  const double logLow = std::log10(kTargets[0]),
               logHigh = std::log10(kTargets[std::size(kTargets) - 1]);
  const auto px = [&](int target) {
    return kLeft + (std::log10(target) - logLow) / (logHigh - logLow) * (kW - kLeft - kRight);
  };
  const auto py = [&](double p) {
    return kH - kBottom - (p - low) / (high - low) * (kH - kTop - kBottom);
  };

  QImage image(kW, kH, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(200, 200, 200));
  for (double p = low; p <= high; p += 5) {
    painter.drawLine(QPointF(kLeft, py(p)), QPointF(kW - kRight, py(p)));
    painter.drawText(QRectF(0, py(p) - 8, kLeft - 8, 16), Qt::AlignRight, QString::number(p));
  }
  for (int target : kTargets) {
    painter.drawLine(QPointF(px(target), kTop), QPointF(px(target), kH - kBottom));
    painter.drawText(QRectF(px(target) - 30, kH - kBottom + 6, 60, 16), Qt::AlignCenter,
                     QString::number(target));
  }
  painter.setPen(Qt::black);
  painter.drawText(QRectF(0, kH - 30, kW, 20), Qt::AlignCenter, "vertex target (log scale)");
  painter.drawText(QRectF(10, 10, kW, 20), Qt::AlignLeft,
                   QString("PSNR (dB) of the rendered mesh against the picture, %1 pictures: "
                           "standard (blue) and Best quality (orange); bold: the mean")
                       .arg(names.size()));
  for (const auto& [quality, rows] : psnr) {
    const QColor colour =
        quality == MeshQuality::kBest ? QColor(230, 120, 20) : QColor(50, 90, 170);
    std::vector<double> mean(std::size(kTargets), 0);
    for (const auto& row : rows) {
      QPainterPath path;
      for (std::size_t i = 0; i < row.size(); ++i) {
        const QPointF point(px(kTargets[i]), py(row[i]));
        i == 0 ? path.moveTo(point) : path.lineTo(point);
        mean[i] += row[i] / rows.size();
      }
      QColor faint = colour;
      faint.setAlpha(70);
      painter.setPen(QPen(faint, 1));
      painter.drawPath(path);
    }
    QPainterPath path;
    for (std::size_t i = 0; i < mean.size(); ++i) {
      const QPointF point(px(kTargets[i]), py(mean[i]));
      i == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    painter.setPen(QPen(colour, 3));
    painter.drawPath(path);
  }
  return image;
}

}  // namespace
}  // namespace skyloom

int main(int argc, char** argv) {
  using namespace skyloom;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::filesystem::path output = argc > 1 ? argv[1] : SKYLOOM_QUALITY_OUTPUT;
  const std::filesystem::path photos = argc > 2 ? argv[2] : SKYLOOM_QUALITY_PHOTOS;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "skyloom-bench-quality";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(output);
  for (const char* program : {"terra", "waitmark.exe"})
    std::filesystem::copy_file(std::filesystem::path(SKYLOOM_BIN_DIR) / program, folder / program,
                               std::filesystem::copy_options::overwrite_existing);

  constexpr std::uint64_t kSeed = 3;  // the built-in pictures' own seed
  std::vector<SetPicture> pictures;
  for (art::NamedPicture& drawn : art::QualityPictures(kSeed))
    pictures.push_back({std::move(drawn), false});
  const std::vector<SetPicture> views = PhotoViews(photos);
  pictures.insert(pictures.end(), views.begin(), views.end());

  const MeshQuality modes[] = {MeshQuality::kStandard, MeshQuality::kBest};
  std::map<MeshQuality, std::vector<std::vector<double>>> psnr;
  std::vector<std::string> names;
  bool verticesHold = true;
  int polygonChecks = 0, polygonsHeld = 0;
  double largestExcess = 0;  // Best's polygons over the standard's, as a share of the standard's
  // By set (photographs or not), then target: the standard's and Best's PSNR, one per picture.
  std::map<bool, std::map<int, std::map<MeshQuality, std::vector<double>>>> figures;

  std::printf(
      "PSNR (dB) of the rendered mesh, standard / best (gain), and polygons standard / best\n");
  std::printf("%-18s", "picture");
  for (int target : kTargets) std::printf(" | %21d", target);
  std::printf("\n");
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    const art::NamedPicture& named = pictures[p].named;
    const PreviewRaster raster(named.picture);
    const RgbImage picture = SampleGridPicture(raster);
    names.push_back(named.name);
    if (p == kShownPicture) Save(ToImage(picture), output / "picture.png");
    const bool shownPhoto = named.name == kShownPhoto;
    if (shownPhoto) Save(ToImage(picture), output / "photo.png");
    std::vector<Measured> standard, best;
    for (int target : kTargets) {
      standard.push_back(Measure(raster, picture, folder, target, MeshQuality::kStandard));
      best.push_back(Measure(raster, picture, folder, target, MeshQuality::kBest));
      if (p == kShownPicture && target == kShownTarget) {
        Save(ToImage(standard.back().render), output / "render-standard-1000.png");
        Save(ToImage(best.back().render), output / "render-best-1000.png");
      }
      if (shownPhoto && target == kShownPhotoTarget) {
        Save(ToImage(standard.back().render), output / "photo-render-standard-4000.png");
        Save(ToImage(best.back().render), output / "photo-render-best-4000.png");
      }
    }
    std::vector<double> rowStandard, rowBest;
    std::printf("%-18s", named.name.c_str());
    for (std::size_t i = 0; i < standard.size(); ++i) {
      std::printf(" | %5.2f / %5.2f (%+5.2f)", standard[i].psnr, best[i].psnr,
                  best[i].psnr - standard[i].psnr);
      rowStandard.push_back(standard[i].psnr);
      rowBest.push_back(best[i].psnr);
      auto& atTarget = figures[pictures[p].photo][kTargets[i]];
      atTarget[MeshQuality::kStandard].push_back(standard[i].psnr);
      atTarget[MeshQuality::kBest].push_back(best[i].psnr);
      verticesHold = verticesHold && best[i].vertices == standard[i].vertices;
      if (kTargets[i] == 1000 || kTargets[i] == 4000) {
        ++polygonChecks;
        polygonsHeld += best[i].polygons <= standard[i].polygons;
        largestExcess = std::max(largestExcess,
                                 static_cast<double>(best[i].polygons) / standard[i].polygons - 1);
      }
    }
    std::printf("\n%-18s", "  polygons");
    for (std::size_t i = 0; i < standard.size(); ++i)
      std::printf(" | %9d / %9d", standard[i].polygons, best[i].polygons);
    std::printf("\n");
    std::fflush(stdout);
    psnr[MeshQuality::kStandard].push_back(rowStandard);
    psnr[MeshQuality::kBest].push_back(rowBest);
  }

  // Generate BTG at 4000 vertices, both modes alternating, on the first picture.
  const PreviewRaster raster(pictures[kShownPicture].named.picture);
  std::map<MeshQuality, std::vector<double>> times;
  for (int run = 0; run < kTimedRuns; ++run)
    for (const MeshQuality mode : modes)
      times[mode].push_back(Generate(raster, folder, 4000, mode));
  const double standardMs = Median(times[MeshQuality::kStandard]);
  const double bestMs = Median(times[MeshQuality::kBest]);

  Chart(names, psnr).save(QString::fromStdString((output / "psnr-chart.png").string()));

  // The summary per set: the means of both modes, the mean gain and the least.
  struct Gains {
    double mean = 0, least = 0;
  };
  const auto gainsOf = [&](bool photo, int target) {
    const auto& at = figures[photo][target];
    const std::vector<double>& s = at.at(MeshQuality::kStandard);
    const std::vector<double>& b = at.at(MeshQuality::kBest);
    Gains gains{0, 1e9};
    for (std::size_t i = 0; i < s.size(); ++i) {
      gains.mean += (b[i] - s[i]) / s.size();
      gains.least = std::min(gains.least, b[i] - s[i]);
    }
    return gains;
  };
  for (const bool photo : {false, true}) {
    if (figures[photo].empty()) continue;
    std::printf(
        "\n%s\n| vertices | standard (mean) | Best (mean) | gain mean | gain lowest |\n"
        "|---|---|---|---|---|\n",
        photo ? "photographs" : "drawn skies and built-in pictures");
    for (int target : kSummaryTargets) {
      const auto& at = figures[photo][target];
      const Gains gains = gainsOf(photo, target);
      std::printf("| %d | %.2f dB | %.2f dB | %+.2f | %+.2f |\n", target,
                  Mean(at.at(MeshQuality::kStandard)), Mean(at.at(MeshQuality::kBest)), gains.mean,
                  gains.least);
    }
  }
  std::printf("\n");

  // Targets.
  bool pass = true;
  const auto report = [&](bool ok, const std::string& what) {
    std::printf("%s  %s\n", ok ? "PASS" : "FAIL", what.c_str());
    pass = pass && ok;
  };
  report(!views.empty(), "the photographs are measured");
  for (const bool photo : {false, true}) {
    if (figures[photo].empty()) continue;
    for (const GainGoal& goal : photo ? std::span(kPhotoGoals) : std::span(kDrawnGoals)) {
      const Gains gains = gainsOf(photo, goal.target);
      const char* set = photo ? "photographs" : "drawn set";
      char line[160];
      std::snprintf(line, sizeof line, "%s: mean gain at %d vertices %+.2f dB (target %+.1f)", set,
                    goal.target, gains.mean, goal.mean);
      report(gains.mean >= goal.mean, line);
      std::snprintf(line, sizeof line, "%s: least gain at %d vertices %+.2f dB (target %+.1f)", set,
                    goal.target, gains.least, goal.least);
      report(gains.least >= goal.least, line);
    }
  }
  report(verticesHold, "same vertex count in both modes at every target");
  char line[160];
  std::snprintf(line, sizeof line,
                "Best has no more polygons than the standard pipeline at 1000 and 4000: %d of %d "
                "(largest excess %.2f%%)",
                polygonsHeld, polygonChecks, 100 * largestExcess);
  report(polygonsHeld == polygonChecks, line);
  std::snprintf(
      line, sizeof line,
      "Generate BTG at 4000 vertices: standard %.1f ms, best %.1f ms, ratio %.2f (target <= %.1f)",
      standardMs, bestMs, bestMs / standardMs, kTimeRatio);
  report(bestMs <= kTimeRatio * standardMs, line);
  std::printf("chart and renders in %s (%s)\n", output.string().c_str(),
              pass ? "all targets met" : "targets missed");
  std::filesystem::remove_all(folder);
  return 0;
}
