// The batch program's side of the mesh commands: colours from the loaded picture, progress on a
// terminal, nothing to repaint or draw.
#pragma once

#include "mesh/mesh_commands.h"
#include "platform/preview_raster.h"

namespace skyloom {

class BatchHost : public MeshCommandHost {
 public:
  // Progress lines go to stderr when `showProgress` (stderr is a terminal).
  BatchHost(const PreviewRaster& picture, bool showProgress)
      : picture_(picture), showProgress_(showProgress) {}

  const ColorSource& Colors() const override { return picture_; }
  ExportProgress Progress() override;
  WaitCallbacks Wait() override;
  void RepaintWindowAndPreview() override {}
  void RepaintPreview() override {}
  void DrawMeshOverlay() override {}

 private:
  const PreviewRaster& picture_;
  bool showProgress_;
};

}  // namespace skyloom
