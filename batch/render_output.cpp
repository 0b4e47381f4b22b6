// Rendering, measuring and writing the render files of skyloom-batch.
#include "batch/render_output.h"

#include <cmath>
#include <cstdio>

#include "platform/raster_image.h"
#include "render/mesh_render.h"
#include "sphere/panorama.h"

namespace skyloom {

// Renders once, then measures the seam and the poles on every call, but the error only against a
// picture. Files are written in a fixed order: render, heat map, game view, panorama. The first
// save that fails returns its message, and the files after it are not written.
Status RenderAndMeasure(const PlainMesh& mesh, const RgbImage* picture, const RenderFiles& files,
                        RenderFigures* figures) {
  RgbImage render;
  RenderMesh(mesh, &render);
  // With no picture, figures->error is left as the caller had it.
  if (picture != nullptr) figures->error = MeasureError(render, *picture);
  figures->seam = MeasureSeam(render);
  figures->poles = MeasurePoles(render);
  if (!files.renderPng.empty()) {
    const Status saved = SavePng(render, files.renderPng);
    if (!saved.ok()) return Status::Error("Could not save the render: " + saved.message());
  }
  // An errorsPng without a picture is skipped without a message.
  if (!files.errorsPng.empty() && picture != nullptr) {
    const Status saved = SavePng(ErrorHeatMap(render, *picture), files.errorsPng);
    if (!saved.ok()) return Status::Error("Could not save the error heat map: " + saved.message());
  }
  const SphereFiles& sphere = files.sphere;
  if (!sphere.gameViewPng.empty()) {
    // The game view is drawn from the mesh itself through a camera built from sphere.look and the
    // view size, not cut from the render above.
    const Picture view =
        RenderView(mesh, MakeViewCamera(sphere.look, sphere.viewWidth, sphere.viewHeight));
    const Status saved = SavePng(view, sphere.gameViewPng);
    if (!saved.ok()) return Status::Error("Could not save the game view: " + saved.message());
  }
  if (!sphere.panoramaPng.empty()) {
    const Status saved = SavePng(RenderPanorama(mesh), sphere.panoramaPng);
    if (!saved.ok()) return Status::Error("Could not save the panorama: " + saved.message());
  }
  return Status::Ok();
}

std::string PsnrLine(double psnr) {
  // An infinite PSNR gets its own text; any finite value is given two decimals, so 31.517 prints
  // as "PSNR: 31.52 dB".
  if (std::isinf(psnr)) return "PSNR: inf dB";
  char line[40];
  std::snprintf(line, sizeof line, "PSNR: %.2f dB", psnr);
  return line;
}

}  // namespace skyloom
