// One picture to one BTG file: Load Image, Generate BTG (or the reading half of Redraw Mesh), and
// Save BTG As, in the order the window runs them; then the render of the saved mesh and how close
// it comes to the picture.
#pragma once

#include <filesystem>
#include <string>

#include "mesh/status.h"

namespace skyloom {

struct ConversionRequest {
  std::string picture;
  std::string output;  // used as given, no extension added
  double vertexTarget = 1000;
  bool redraw = false;  // read the temp.obj already in workFolder instead of running the mesher
  bool bestQuality = false;          // Best quality in place of the standard pipeline
  std::filesystem::path workFolder;  // holds the work files, terra and waitmark.exe
  int timeoutSeconds = 600;          // the wait for the mesher is given up after this
  bool showProgress = false;         // progress lines on stderr
  std::string renderPng;             // the render of the saved mesh, when not empty
  std::string errorsPng;             // its error heat map against the picture, when not empty
};

// The saved mesh's counts, and how close its render comes to the picture.
struct ConvertedMesh {
  int vertexCount = 0;
  int faceCount = 0;
  double psnr = 0;  // of the saved mesh's render against the picture, in dB
};

// Runs the whole conversion in this process; it uses the program-wide mesh tables, so one
// conversion runs at a time per process. A failure carries the message to print on stderr, and
// is bad input when the picture cannot be read; it leaves `output` as it was. Needs a
// QCoreApplication.
Result<ConvertedMesh> ConvertPicture(const ConversionRequest& request);

}  // namespace skyloom
