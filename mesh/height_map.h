// Height-map export: samples the preview on the grid into HeightGrid and writes temp.pgm.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "mesh/color_source.h"
#include "mesh/status.h"

namespace skyloom {

// HeightGrid spans x 0..645 and y 0..485. The export fills x 0..640 and y 0..480 (one sample
// per grid point, the last column and row on the preview's right and bottom edges) and writes
// x 0..639 and y 0..479.
inline constexpr int kHeightGridColumns = 646;
inline constexpr int kHeightGridRows = 486;
using HeightGridTable = std::int32_t[kHeightGridColumns][kHeightGridRows];

// The program's height grid, read only, indexed [x][y]: grey levels 0..255 of the last export,
// zero before the first.
const HeightGridTable& HeightGrid();

// The window's part of the export. Every callback may be left empty.
struct ExportProgress {
  std::function<void(int value)> setProgressBar1;  // 0 first, then c + 1 as column c begins
  std::function<void(int value)> setProgressBar2;  // 0 first, then r as row r is written
  std::function<void()> repaintPreview;            // once, before sampling
  std::function<void()> runEvents;                 // once, after the repaint, before sampling
};

// The start of an export: sets both bars to 0, repaints the preview and runs pending events once,
// so that the window shows the picture whole before it is read.
void BeginExport(const ExportProgress& progress);

// Sets both bars to 0, repaints the preview and runs pending events once; samples the preview
// through `colors` at window points (kPreviewLeft + x, kPreviewTop + y) twips, x stepping by
// kPreviewWidth / 640 and y by kPreviewHeight / 480 in single precision, grey = (red + green +
// blue) / 3 rounded down; then writes programFolder / "temp.pgm" anew in one go. A file that
// cannot be created or written returns an error naming it.
//
// temp.pgm, byte for byte (all on one line after the header):
//   "P2" LF "640" SP "480" LF "255" LF       15-byte header
//   for y = 0..479, x = 0..639:              the grey of grid point (x, y) in decimal, then SP
//   LF                                       after the last value's space
Status ExportHeightMap(const ColorSource& colors, const std::filesystem::path& programFolder,
                       const ExportProgress& progress);

}  // namespace skyloom
