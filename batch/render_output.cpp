// Rendering, measuring and writing the render files of skyloom-batch.
#include "batch/render_output.h"

#include <cmath>
#include <cstdio>

#include "platform/raster_image.h"
#include "render/mesh_render.h"

namespace skyloom {

Status RenderAndMeasure(const PlainMesh& mesh, const RgbImage* picture, const RenderFiles& files,
                        ErrorFigures* figures) {
  RgbImage render;
  RenderMesh(mesh, &render);
  if (picture != nullptr) *figures = MeasureError(render, *picture);
  if (!files.renderPng.empty()) {
    const Status saved = SavePng(render, files.renderPng);
    if (!saved.ok()) return Status::Error("Could not save the render: " + saved.message());
  }
  if (!files.errorsPng.empty() && picture != nullptr) {
    const Status saved = SavePng(ErrorHeatMap(render, *picture), files.errorsPng);
    if (!saved.ok()) return Status::Error("Could not save the error heat map: " + saved.message());
  }
  return Status::Ok();
}

std::string PsnrLine(double psnr) {
  if (std::isinf(psnr)) return "PSNR: inf dB";
  char line[40];
  std::snprintf(line, sizeof line, "PSNR: %.2f dB", psnr);
  return line;
}

}  // namespace skyloom
