// Best quality against the standard pipeline: the real Generate BTG (export, terra, read, colour,
// cull) on a set of pictures at vertex targets from 250 to 30000, each mesh rendered on the grid
// and measured against the picture. Prints the table and the targets, PASS or FAIL, and writes a
// chart of PSNR against vertex target and the renders of one picture at 1000 vertices as PNGs.
//
//   quality_bench [OUTPUT_FOLDER]     (default: the build's quality folder)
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

constexpr int kTargets[] = {250, 500, 1000, 2000, 4000, 8000, 16000, 30000};
// The targets' thresholds: mean gain at 1000 and 4000, the least gain of any picture there, and
// Best's Generate BTG time at 4000 against the standard pipeline's.
constexpr double kMeanGain = 6.0;
constexpr double kLeastGain = 3.0;
constexpr double kTimeRatio = 3.0;
// Generate BTG at 4000 vertices is timed this many times in each mode, alternating, and the
// medians compared, so that a busy moment of the machine touches both alike.
constexpr int kTimedRuns = 15;
// The picture whose renders are written (the two-hue nebula) and the target they show.
constexpr std::size_t kShownPicture = 0;
constexpr int kShownTarget = 1000;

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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "skyloom-bench-quality";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(output);
  for (const char* program : {"terra", "waitmark.exe"})
    std::filesystem::copy_file(std::filesystem::path(SKYLOOM_BIN_DIR) / program, folder / program,
                               std::filesystem::copy_options::overwrite_existing);

  constexpr std::uint64_t kSeed = 3;  // the built-in pictures' own seed
  const std::vector<art::NamedPicture> pictures = art::QualityPictures(kSeed);
  const MeshQuality modes[] = {MeshQuality::kStandard, MeshQuality::kBest};
  std::map<MeshQuality, std::vector<std::vector<double>>> psnr;
  std::vector<std::string> names;
  bool verticesHold = true;
  int polygonChecks = 0, polygonsHeld = 0;
  double largestExcess = 0;  // Best's polygons over the standard's, as a share of the standard's
  std::map<int, std::vector<double>> gains;  // by target, one per picture

  std::printf(
      "PSNR (dB) of the rendered mesh, standard / best (gain), and polygons standard / best\n");
  std::printf("%-18s", "picture");
  for (int target : kTargets) std::printf(" | %21d", target);
  std::printf("\n");
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    const PreviewRaster raster(pictures[p].picture);
    const RgbImage picture = SampleGridPicture(raster);
    names.push_back(pictures[p].name);
    if (p == kShownPicture)
      ToImage(picture).save(QString::fromStdString((output / "picture.png").string()));
    std::vector<Measured> standard, best;
    for (int target : kTargets) {
      standard.push_back(Measure(raster, picture, folder, target, MeshQuality::kStandard));
      best.push_back(Measure(raster, picture, folder, target, MeshQuality::kBest));
      if (p == kShownPicture && target == kShownTarget) {
        ToImage(standard.back().render)
            .save(QString::fromStdString((output / "render-standard-1000.png").string()));
        ToImage(best.back().render)
            .save(QString::fromStdString((output / "render-best-1000.png").string()));
      }
    }
    std::vector<double> rowStandard, rowBest;
    std::printf("%-18s", pictures[p].name.c_str());
    for (std::size_t i = 0; i < standard.size(); ++i) {
      std::printf(" | %5.2f / %5.2f (%+5.2f)", standard[i].psnr, best[i].psnr,
                  best[i].psnr - standard[i].psnr);
      rowStandard.push_back(standard[i].psnr);
      rowBest.push_back(best[i].psnr);
      gains[kTargets[i]].push_back(best[i].psnr - standard[i].psnr);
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
  const PreviewRaster raster(pictures[kShownPicture].picture);
  std::map<MeshQuality, std::vector<double>> times;
  for (int run = 0; run < kTimedRuns; ++run)
    for (const MeshQuality mode : modes)
      times[mode].push_back(Generate(raster, folder, 4000, mode));
  const double standardMs = Median(times[MeshQuality::kStandard]);
  const double bestMs = Median(times[MeshQuality::kBest]);

  Chart(names, psnr).save(QString::fromStdString((output / "psnr-chart.png").string()));

  // Targets.
  bool pass = true;
  const auto report = [&](bool ok, const std::string& what) {
    std::printf("%s  %s\n", ok ? "PASS" : "FAIL", what.c_str());
    pass = pass && ok;
  };
  for (int target : {1000, 4000}) {
    const std::vector<double>& g = gains[target];
    double mean = 0;
    for (double x : g) mean += x / g.size();
    const double least = *std::min_element(g.begin(), g.end());
    char line[160];
    std::snprintf(line, sizeof line, "mean gain at %d vertices %+.2f dB (target %+.1f)", target,
                  mean, kMeanGain);
    report(mean >= kMeanGain, line);
    std::snprintf(line, sizeof line, "least gain at %d vertices %+.2f dB (target %+.1f)", target,
                  least, kLeastGain);
    report(least >= kLeastGain, line);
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
