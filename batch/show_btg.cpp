// Inspecting an existing BTG file from the command line.
#include "batch/show_btg.h"

#include <cstdio>

#include "batch/exit_codes.h"
#include "pipeline/conversion.h"

namespace skyloom {

int ShowBtg(const Options& options) {
  // Only the first picture is compared, and an empty name stands for no picture.
  const std::string picture = options.pictures.empty() ? std::string() : options.pictures.front();
  const Result<ShownBtg> shown = ShowBtgFile(options.showFile, picture, RequestOf(options).views);
  if (!shown.ok()) {
    std::fprintf(stderr, "%s\n", shown.status().message().c_str());
    // Bad input ends with the usage status, and any other failure with the general failure status.
    return shown.status().badInput() ? kExitUsage : kExitFailure;
  }
  std::printf("Vertices: %zu\nPolygons: %zu\nFile size: %zu bytes\n", shown->vertexCount,
              shown->faceCount, shown->fileSize);
  const MeshFigures& figures = shown->figures;
  // PSNR and mean error are printed only when the reader reports a picture. The seam and poles
  // lines always follow.
  if (shown->hasPicture) {
    std::printf("PSNR: %s\nMean error: %.2f\n", PsnrText(figures.error.psnr).c_str(),
                figures.error.meanAbsoluteError);
  }
  std::printf("%s\n%s\n", SeamLine(figures.seam).c_str(), PolesLine(figures.poles).c_str());
  for (const std::string& note : shown->notes) std::printf("Note: %s\n", note.c_str());
  return kExitSuccess;
}

}  // namespace skyloom
