// What skyloom-batch makes of a mesh besides the BTG file: its render and error heat map, a view
// from the centre of the game's sphere and a panorama as PNG files, the error figures of the
// render against the picture, and its seam and pole figures.
#pragma once

#include <string>

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"
#include "mesh/status.h"
#include "render/image_error.h"
#include "sphere/seam_poles.h"
#include "sphere/sphere_view.h"

namespace skyloom {

// The view from the centre of the sphere (--game-view) and the panorama (--panorama).
struct SphereFiles {
  std::string gameViewPng;  // the view, when not empty
  Look look;
  int viewWidth = 800;
  int viewHeight = 600;
  std::string panoramaPng;  // the panorama, when not empty
};

struct RenderFiles {
  std::string renderPng;  // the render, when not empty
  std::string errorsPng;  // the heat map against the picture, when not empty (needs a picture)
  SphereFiles sphere;
};

struct RenderFigures {
  ErrorFigures error;  // against the picture, when there is one
  SeamFigures seam;
  PoleFigures poles;
};

// Renders `mesh`, measures its seam and poles and, with a `picture` (may be null), the render
// against it. Writes the files asked for, each atomically; a failure names the file and the
// reason.
Status RenderAndMeasure(const PlainMesh& mesh, const RgbImage* picture, const RenderFiles& files,
                        RenderFigures* figures);

// "PSNR: 31.52 dB", or "PSNR: inf dB" for a render identical to its picture.
std::string PsnrLine(double psnr);

}  // namespace skyloom
