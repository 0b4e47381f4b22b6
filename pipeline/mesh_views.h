// What both programs make of a mesh besides its BTG file: its render on the grid with the figures
// of it (PSNR and mean error against the picture, the seam and the poles) and their wording, and
// the render, its error heat map, a view from the centre of the game's sphere and a panorama as
// PNG files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

struct ViewFiles {
  std::string renderPng;  // the render, when not empty
  std::string errorsPng;  // the heat map against the picture, when not empty (needs a picture)
  SphereFiles sphere;
};

struct MeshFigures {
  RgbImage render;     // the mesh as the game shades it
  ErrorFigures error;  // of the render against the picture, when there is one
  SeamFigures seam;
  PoleFigures poles;
};

// Whether `files` asks for any file.
bool AnyViewFile(const ViewFiles& files);

// Renders `mesh` and measures the render: its seam and poles and, with a `picture` (may be null),
// how close it comes to it.
MeshFigures MeasureMesh(const PlainMesh& mesh, const RgbImage* picture);

// Writes the files asked for in `files` from `mesh`, its `figures` and the `picture` they were
// measured against (may be null: no heat map), each atomically, in the order render, heat map,
// game view, panorama. A failure names the file and the reason; the files before it stay written.
// Before each file `stopRequested` (when given) is asked, and once it answers true nothing more is
// written (the status is then Ok). Each file written is added to `saved` (when given) as "the
// render r.png", "the error heat map e.png", "the game view v.png" or "the panorama p.png".
Status SaveViewFiles(const PlainMesh& mesh, const MeshFigures& figures, const RgbImage* picture,
                     const ViewFiles& files, const std::function<bool()>& stopRequested = {},
                     std::vector<std::string>* saved = nullptr);

// The panorama of `mesh` (RenderPanorama) as the PNG file `file`.
Status SavePanorama(const PlainMesh& mesh, const std::filesystem::path& file);

// The PSNR as both programs word it: "31.52 dB", or "inf dB" for a render identical to its
// picture.
std::string PsnrText(double psnr);

// The seam and pole figures on one line, "Seam: 3.21 levels mean, 41 largest    Poles: 12.5% top,
// 0.0% bottom", and the hints that apply, one a line (none when the figures are low).
std::string SphereFiguresLine(const SeamFigures& seam, const PoleFigures& poles);
std::vector<std::string> SphereHints(const SeamFigures& seam, const PoleFigures& poles);

}  // namespace skyloom
