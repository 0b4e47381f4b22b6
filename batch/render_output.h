// What skyloom-batch makes of a mesh besides the BTG file: its render and error heat map as PNG
// files, and the error figures of the render against the picture.
#pragma once

#include <string>

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"
#include "mesh/status.h"
#include "render/image_error.h"

namespace skyloom {

struct RenderFiles {
  std::string renderPng;  // the render, when not empty
  std::string errorsPng;  // the heat map against the picture, when not empty (needs a picture)
};

// Renders `mesh`; with a `picture` (may be null) measures the render against it into `figures`.
// Writes the files asked for, each atomically; a failure names the file and the reason.
Status RenderAndMeasure(const PlainMesh& mesh, const RgbImage* picture, const RenderFiles& files,
                        ErrorFigures* figures);

// "PSNR: 31.52 dB", or "PSNR: inf dB" for a render identical to its picture.
std::string PsnrLine(double psnr);

}  // namespace skyloom
