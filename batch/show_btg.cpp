// Inspecting an existing BTG file from the command line.
#include "batch/show_btg.h"

#include <cstdio>
#include <optional>

#include "batch/convert.h"
#include "batch/exit_codes.h"
#include "batch/render_output.h"
#include "btg/btg_reader.h"
#include "platform/preview_raster.h"
#include "platform/raster_image.h"

namespace skyloom {

int ShowBtg(const Options& options) {
  BtgContents contents;
  const Status read = ReadBtgFile(options.showFile, &contents);
  if (!read.ok()) {
    std::fprintf(stderr, "%s\n", read.message().c_str());
    return kExitFailure;
  }

  // The picture to compare with, as the window would show it.
  std::optional<RgbImage> picture;
  if (!options.pictures.empty()) {
    PreviewRaster preview;
    if (const Status loaded = LoadPreview(options.pictures.front(), &preview); !loaded.ok()) {
      std::fprintf(stderr, "%s\n", loaded.message().c_str());
      return loaded.badInput() ? kExitUsage : kExitFailure;
    }
    picture = RgbImageOf(preview.raster());
  }

  RenderFigures figures;
  const Status written =
      RenderAndMeasure(contents.mesh, picture ? &*picture : nullptr,
                       {options.renderPng, options.errorsPng, options.sphereFiles}, &figures);
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.message().c_str());
    return kExitFailure;
  }

  std::printf("Vertices: %zu\nPolygons: %zu\nFile size: %zu bytes\n", contents.mesh.vertices.size(),
              contents.mesh.faces.size(), contents.fileSize);
  if (picture) {
    std::printf("%s\nMean error: %.2f\n", PsnrLine(figures.error.psnr).c_str(),
                figures.error.meanAbsoluteError);
  }
  std::printf("%s\n%s\n", SeamLine(figures.seam).c_str(), PolesLine(figures.poles).c_str());
  for (const std::string& note : contents.notes) std::printf("Note: %s\n", note.c_str());
  return kExitSuccess;
}

}  // namespace skyloom
