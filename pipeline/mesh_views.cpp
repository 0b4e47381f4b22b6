// Rendering, measuring and writing the views of a mesh.
#include "pipeline/mesh_views.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/png_files.h"
#include "render/mesh_render.h"
#include "sphere/panorama.h"

namespace skyloom {

bool AnyViewFile(const ViewFiles& files) {
  return !files.renderPng.empty() || !files.errorsPng.empty() ||
         !files.sphere.gameViewPng.empty() || !files.sphere.panoramaPng.empty();
}

MeshFigures MeasureMesh(const PlainMesh& mesh, const RgbImage* picture) {
  MeshFigures figures;
  RenderMesh(mesh, &figures.render);
  if (picture != nullptr) figures.error = MeasureError(figures.render, *picture);
  figures.seam = MeasureSeam(figures.render);
  figures.poles = MeasurePoles(figures.render);
  return figures;
}

Status SaveViewFiles(const PlainMesh& mesh, const MeshFigures& figures, const RgbImage* picture,
                     const ViewFiles& files) {
  if (!files.renderPng.empty()) {
    const Status saved = SavePng(figures.render, files.renderPng);
    if (!saved.ok()) return Status::Error("Could not save the render: " + saved.message());
  }
  if (!files.errorsPng.empty() && picture != nullptr) {
    const Status saved = SavePng(ErrorHeatMap(figures.render, *picture), files.errorsPng);
    if (!saved.ok()) return Status::Error("Could not save the error heat map: " + saved.message());
  }
  const SphereFiles& sphere = files.sphere;
  if (!sphere.gameViewPng.empty()) {
    const Result<Picture> view =
        RenderView(mesh, MakeViewCamera(sphere.look, sphere.viewWidth, sphere.viewHeight));
    const Status saved = view.ok() ? SavePng(view.value(), sphere.gameViewPng) : view.status();
    if (!saved.ok()) return Status::Error("Could not save the game view: " + saved.message());
  }
  if (!sphere.panoramaPng.empty()) {
    const Status saved = SavePanorama(mesh, sphere.panoramaPng);
    if (!saved.ok()) return Status::Error("Could not save the panorama: " + saved.message());
  }
  return Status::Ok();
}

Status SavePanorama(const PlainMesh& mesh, const std::filesystem::path& file) {
  const Result<Picture> panorama = RenderPanorama(mesh);
  return panorama.ok() ? SavePng(panorama.value(), file) : panorama.status();
}

std::string PsnrText(double psnr) {
  if (std::isinf(psnr)) return "inf dB";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", psnr);
  return text;
}

std::string SphereFiguresLine(const SeamFigures& seam, const PoleFigures& poles) {
  return SeamLine(seam) + "    " + PolesLine(poles);
}

std::vector<std::string> SphereHints(const SeamFigures& seam, const PoleFigures& poles) {
  std::vector<std::string> hints;
  for (std::string hint : {SeamHint(seam), PolesHint(poles)}) {
    if (!hint.empty()) hints.push_back(std::move(hint));
  }
  return hints;
}

}  // namespace skyloom
