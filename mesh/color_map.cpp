// Sampling the preview into a colour picture on the grid, and the temp.ppm writer.
#include "mesh/color_map.h"

#include <string>
#include <string_view>
#include <utility>

#include "mesh/grid.h"
#include "mesh/work_file.h"

namespace skyloom {
namespace {

// The header's width and height must match kGridWidth x kGridHeight, since exactly 480 rows of 640
// pixels follow it.
constexpr std::string_view kPpmHeader = "P6\n640 480\n255\n";

template <typename... Args>
void Notify(const std::function<void(Args...)>& callback, Args... values) {
  // An empty callback is skipped, so a caller may leave any progress hook unset.
  if (callback) callback(values...);
}

// Columns are reported before they are sampled, numbered from 1; pixel (x, y) reads window point
// (120 + 10 x, 480 + 10 y), so pixel (3, 2) reads (150, 500).
RgbImage Sample(const ColorSource& colors, const std::function<void(int)>& columnStarted) {
  RgbImage picture;
  for (int x = 0; x < kGridWidth; ++x) {
    Notify(columnStarted, x + 1);
    for (int y = 0; y < kGridHeight; ++y) {
      const ColorValue c =
          colors.ColorAt(kPreviewLeft + kTwipsPerGridUnit * x, kPreviewTop + kTwipsPerGridUnit * y);
      std::uint8_t* pixel = picture.Pixel(x, y);
      for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = static_cast<std::uint8_t>(ColorChannel(c, channel));
    }
  }
  return picture;
}

}  // namespace

RgbImage SampleGridPicture(const ColorSource& colors) { return Sample(colors, {}); }

Status ExportColorMap(const ColorSource& colors, const std::filesystem::path& programFolder,
                      const ExportProgress& progress, RgbImage* sampled) {
  BeginExport(progress);
  RgbImage picture = Sample(colors, progress.setProgressBar1);
  std::string bytes(kPpmHeader);
  bytes.reserve(kPpmHeader.size() + picture.rgb.size());
  // Each row is 3 x 640 = 1920 bytes, and row y is copied from offset y x 1920 of picture.rgb.
  const std::size_t rowBytes = 3 * std::size_t{kGridWidth};
  for (int y = 0; y < kGridHeight; ++y) {
    // ProgressBar2 gets the row counted from 0, unlike ProgressBar1's columns counted from 1.
    Notify(progress.setProgressBar2, y);
    bytes.append(reinterpret_cast<const char*>(picture.rgb.data()) + y * rowBytes, rowBytes);
  }
  // The picture is moved out only after its bytes have been copied.
  if (sampled != nullptr) *sampled = std::move(picture);
  return WriteWorkFile(programFolder / "temp.ppm", bytes);
}

}  // namespace skyloom
