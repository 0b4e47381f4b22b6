// The batch program's side of the mesh commands: colours from the loaded picture, progress on a
// terminal, a bounded wait, nothing to repaint or draw.
#pragma once

#include <chrono>

#include "pipeline/mesh_commands.h"
#include "platform/preview_raster.h"

namespace skyloom {

class BatchHost : public MeshCommandHost {
 public:
  // Progress lines go to stderr when `showProgress` (stderr is a terminal). Once `waitLimit` has
  // passed since the wait for the mesher began, the run is stopped and fails; a signal caught by
  // an InterruptWatch stops it too (the run ends cancelled).
  BatchHost(const PreviewRaster& picture, bool showProgress, std::chrono::seconds waitLimit)
      : picture_(picture), showProgress_(showProgress), waitLimit_(waitLimit) {}

  const ColorSource& Colors() const override { return picture_; }
  ExportProgress Progress() override;
  WaitCallbacks Wait() override;
  void RepaintWindowAndPreview() override {}
  void RepaintPreview() override {}
  void DrawMeshOverlay() override {}

 private:
  const PreviewRaster& picture_;
  bool showProgress_;
  std::chrono::seconds waitLimit_;
};

}  // namespace skyloom
