// Rendering, measuring and writing the views of a mesh.
#include "pipeline/mesh_views.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/png_files.h"
#include "render/mesh_render.h"
#include "sphere/panorama.h"

namespace skyloom {

bool AnyViewFile(const ViewFiles& files) {
  return !files.renderPng.empty() || !files.errorsPng.empty() ||
         !files.sphere.gameViewPng.empty() || !files.sphere.panoramaPng.empty();
}

// Renders the mesh once into figures.render and takes every figure from that one render; without a
// picture, figures.error stays as default-constructed.
MeshFigures MeasureMesh(const PlainMesh& mesh, const RgbImage* picture) {
  MeshFigures figures;
  RenderMesh(mesh, &figures.render);
  if (picture != nullptr) figures.error = MeasureError(figures.render, *picture);
  figures.seam = MeasureSeam(figures.render);
  figures.poles = MeasurePoles(figures.render);
  return figures;
}

namespace {

// One view file: made (which may take a while, as an 8192 x 8192 game view does), then written
// unless a stop was asked for meanwhile.
class ViewFileWriter {
 public:
  // Keeps a reference to `stopRequested`, so the caller's function must outlive the writer, as it
  // does within SaveViewFiles.
  ViewFileWriter(const std::function<bool()>& stopRequested, std::vector<std::string>* saved)
      : stopRequested_(stopRequested), saved_(saved) {}

  // Whether a stop was asked for: nothing more is written then.
  bool Stopped() {
    // A stop sticks: once seen, `stopRequested_` is never asked again. An empty function never
    // stops.
    stopped_ = stopped_ || (stopRequested_ && stopRequested_());
    return stopped_;
  }

  // Writes `made` (an image, or why none was made) to `file`, `what` naming it ("the render").
  template <typename Image>
  Status Write(const Result<Image>& made, const std::string& file, const std::string& what) {
    // After a stop nothing is written or added to `saved`, and the caller still sees Ok.
    if (Stopped()) return Status::Ok();
    // An image that could not be made fails with the same "Could not save ..." wording as a file
    // that could not be written.
    const Status written = made.ok() ? SavePng(made.value(), file) : made.status();
    if (!written.ok()) return Status::Error("Could not save " + what + ": " + written.message());
    if (saved_ != nullptr) saved_->push_back(what + " " + file);
    return Status::Ok();
  }

 private:
  const std::function<bool()>& stopRequested_;
  std::vector<std::string>* saved_;
  bool stopped_ = false;
};

}  // namespace

Status SaveViewFiles(const PlainMesh& mesh, const MeshFigures& figures, const RgbImage* picture,
                     const ViewFiles& files, const std::function<bool()>& stopRequested,
                     std::vector<std::string>* saved) {
  ViewFileWriter writer(stopRequested, saved);
  if (!files.renderPng.empty()) {
    const Status written =
        writer.Write(Result<RgbImage>(figures.render), files.renderPng, "the render");
    if (!written.ok()) return written;
  }
  // Stopped() is asked before each image is made, so a stop skips the costly making; Write asks
  // again after the making. Without a picture, no heat map is made and no error is given.
  if (!files.errorsPng.empty() && picture != nullptr && !writer.Stopped()) {
    const Status written = writer.Write(Result<RgbImage>(ErrorHeatMap(figures.render, *picture)),
                                        files.errorsPng, "the error heat map");
    if (!written.ok()) return written;
  }
  const SphereFiles& sphere = files.sphere;
  if (!sphere.gameViewPng.empty() && !writer.Stopped()) {
    const Status written = writer.Write(
        RenderView(mesh, MakeViewCamera(sphere.look, sphere.viewWidth, sphere.viewHeight)),
        sphere.gameViewPng, "the game view");
    if (!written.ok()) return written;
  }
  // The panorama comes last, so a failure here leaves the render, heat map and game view already
  // written.
  if (!sphere.panoramaPng.empty() && !writer.Stopped()) {
    const Status written = writer.Write(RenderPanorama(mesh), sphere.panoramaPng, "the panorama");
    if (!written.ok()) return written;
  }
  return Status::Ok();
}

Status SavePanorama(const PlainMesh& mesh, const std::filesystem::path& file) {
  const Result<Picture> panorama = RenderPanorama(mesh);
  // Unlike SaveViewFiles, a failure here returns the bare reason without naming the file.
  return panorama.ok() ? SavePng(panorama.value(), file) : panorama.status();
}

std::string PsnrText(double psnr) {
  if (std::isinf(psnr)) return "inf dB";
  char text[32];
  // For example, 31.517 becomes "31.52 dB".
  std::snprintf(text, sizeof text, "%.2f dB", psnr);
  return text;
}

std::string SphereFiguresLine(const SeamFigures& seam, const PoleFigures& poles) {
  return SeamLine(seam) + "    " + PolesLine(poles);
}

std::vector<std::string> SphereHints(const SeamFigures& seam, const PoleFigures& poles) {
  std::vector<std::string> hints;
  // The seam hint comes before the pole hint, and empty hints are dropped, so the list has zero to
  // two lines.
  for (std::string hint : {SeamHint(seam), PolesHint(poles)}) {
    if (!hint.empty()) hints.push_back(std::move(hint));
  }
  return hints;
}

}  // namespace skyloom
