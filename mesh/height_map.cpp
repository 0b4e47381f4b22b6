// The height-map export: sampling the preview into HeightGrid, then temp.pgm built in memory.
#include "mesh/height_map.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "mesh/grid.h"
#include "mesh/work_file.h"

namespace skyloom {
namespace {

HeightGridTable heightGrid;

// The sampling loop's count of steps along one side: from 0 by extent / parts in single
// precision for as long as the position is at most extent.
constexpr int SampleCount(int extent, int parts) {
  const float step = static_cast<float>(extent) / static_cast<float>(parts);
  int count = 0;
  for (float at = 0; at <= static_cast<float>(extent); at += step) ++count;
  return count;
}

// With the preview's fixed size the loops take exactly the grid points 0..640 and 0..480, so
// they stay inside HeightGrid and refill every cell the export uses: no clearing is needed.
static_assert(SampleCount(kPreviewWidth, kGridWidth) == kGridWidth + 1);
static_assert(SampleCount(kPreviewHeight, kGridHeight) == kGridHeight + 1);
static_assert(kGridWidth + 1 <= kHeightGridColumns && kGridHeight + 1 <= kHeightGridRows);

constexpr std::string_view kPgmHeader = "P2\n640 480\n255\n";

// The text of each grey level with its space ("0 " to "255 "), looked up rather than formatted:
// the writer then copies four bytes and moves on by the text's length.
struct GreyText {
  char bytes[4];
  std::size_t size;
};

constexpr std::array<GreyText, 256> MakeGreyTexts() {
  std::array<GreyText, 256> texts{};
  for (int grey = 0; grey < 256; ++grey) {
    GreyText& text = texts[grey];
    if (grey >= 100) text.bytes[text.size++] = static_cast<char>('0' + grey / 100);
    if (grey >= 10) text.bytes[text.size++] = static_cast<char>('0' + grey / 10 % 10);
    text.bytes[text.size++] = static_cast<char>('0' + grey % 10);
    text.bytes[text.size++] = ' ';
  }
  return texts;
}

constexpr std::array<GreyText, 256> kGreyTexts = MakeGreyTexts();

void Notify(const std::function<void(int)>& callback, int value) {
  if (callback) callback(value);
}

void Notify(const std::function<void()>& callback) {
  if (callback) callback();
}

// The nearest whole twip of a window position, which is never negative.
int TwipOf(float position) { return static_cast<int>(position + 0.5f); }

void SampleHeightGrid(const ColorSource& colors, const ExportProgress& progress) {
  const float stepX = static_cast<float>(kPreviewWidth) / static_cast<float>(kGridWidth);
  const float stepY = static_cast<float>(kPreviewHeight) / static_cast<float>(kGridHeight);
  int column = 0;
  for (float x = 0; x <= static_cast<float>(kPreviewWidth); x += stepX, ++column) {
    Notify(progress.setProgressBar1, column + 1);
    const int twipX = TwipOf(static_cast<float>(kPreviewLeft) + x);
    int row = 0;
    for (float y = 0; y <= static_cast<float>(kPreviewHeight); y += stepY, ++row) {
      const int twipY = TwipOf(static_cast<float>(kPreviewTop) + y);
      heightGrid[column][row] = GreyLevel(colors.ColorAt(twipX, twipY));
    }
  }
}

// HeightGrid holds grey levels 0..255 only, so each value takes at most four bytes; the buffer
// keeps room for four at every value, which also lets the last copy run whole.
std::string PgmBytes(const ExportProgress& progress) {
  std::string bytes(kPgmHeader.size() + sizeof(GreyText::bytes) * kGridWidth * kGridHeight + 1,
                    '\0');
  char* out = bytes.data();
  out += kPgmHeader.copy(out, kPgmHeader.size());
  for (int row = 0; row < kGridHeight; ++row) {
    Notify(progress.setProgressBar2, row);
    for (int column = 0; column < kGridWidth; ++column) {
      const GreyText& text = kGreyTexts[static_cast<std::size_t>(heightGrid[column][row])];
      std::memcpy(out, text.bytes, sizeof text.bytes);
      out += text.size;
    }
  }
  *out++ = '\n';
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

}  // namespace

const HeightGridTable& HeightGrid() { return heightGrid; }

void BeginExport(const ExportProgress& progress) {
  Notify(progress.setProgressBar1, 0);
  Notify(progress.setProgressBar2, 0);
  Notify(progress.repaintPreview);
  Notify(progress.runEvents);
}

Status ExportHeightMap(const ColorSource& colors, const std::filesystem::path& programFolder,
                       const ExportProgress& progress) {
  BeginExport(progress);
  SampleHeightGrid(colors, progress);
  return WriteWorkFile(programFolder / "temp.pgm", PgmBytes(progress));
}

}  // namespace skyloom
