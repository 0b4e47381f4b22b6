// The mesh commands' host without a window, for tests and benchmarks that run Generate BTG: colours
// from a picture, no progress, no bound on the waits, nothing to repaint or draw.
#pragma once

#include "pipeline/mesh_commands.h"
#include "platform/preview_raster.h"

namespace skyloom::testing {

class PictureHost : public MeshCommandHost {
 public:
  // `picture` must outlive the host.
  explicit PictureHost(const PreviewRaster& picture) : picture_(picture) {}
  const ColorSource& Colors() const override { return picture_; }
  ExportProgress Progress() override { return {}; }
  WaitCallbacks Wait() override { return {}; }
  void RepaintWindowAndPreview() override {}
  void RepaintPreview() override {}
  void DrawMeshOverlay() override {}

 private:
  const PreviewRaster& picture_;
};

}  // namespace skyloom::testing
