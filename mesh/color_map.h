// The picture on the grid in colour: sampled from the preview for the colour fit, and written as
// temp.ppm, the colour map the mesher reads in Best quality.
#pragma once

#include <filesystem>

#include "mesh/color_source.h"
#include "mesh/height_map.h"
#include "mesh/rgb_image.h"
#include "mesh/status.h"

namespace skyloom {

// The picture as the preview shows it, 640 x 480: pixel (x, y) is the colour at window point
// (kPreviewLeft + 10 x, kPreviewTop + 10 y), where vertex colouring reads grid point (x, y).
RgbImage SampleGridPicture(const ColorSource& colors);

// BeginExport (as the height-map export does); samples the grid picture, advancing ProgressBar1 by
// column; then writes programFolder / "temp.ppm" anew in one go, advancing ProgressBar2 by row. A
// file that cannot be created or written returns an error naming it. The sampled picture is left in
// `sampled` when it is given, so that a caller needs not sample the same picture again.
//
// temp.ppm, byte for byte (a binary PPM):
//   "P6" LF "640" SP "480" LF "255" LF       15-byte header
//   for y = 0..479, x = 0..639:              red, green, blue of grid point (x, y), one byte each
Status ExportColorMap(const ColorSource& colors, const std::filesystem::path& programFolder,
                      const ExportProgress& progress, RgbImage* sampled = nullptr);

}  // namespace skyloom
