// The Rendered Mesh window frmRenderedMesh: the picture and the mesh as the game shades it, side
// by side, with the mesh's figures and how close the render comes to the picture.
#pragma once

#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <string>
#include <vector>

#include "app/picture_view.h"
#include "mesh/rgb_image.h"
#include "platform/preview_raster.h"

namespace skyloom {

// A window owned by the main window (it closes and minimizes with it), not modal, opened centred
// over it on the work area; its layout scrolls on a screen too small for it. Left: the picture as
// stretched into the preview; right: the render of the mesh tables, or the error heat map of the
// render against the picture, each at the preview's size. Below: vertices, polygons, the size of
// the BTG file the mesh saves to, PSNR and mean error, and the notes of the BTG file the mesh came
// from, and below them how the render's sides meet and how much of it reaches the poles on the
// game's sphere, with a hint when that will show. With no mesh it says so and the right side
// stays black. Refresh() renders afresh; the
// main window calls it whenever the mesh or the picture changes.
class frmRenderedMesh : public QWidget {
  Q_OBJECT

 public:
  // `raster` and `notes` belong to the owner and outlive the window.
  frmRenderedMesh(QWidget* owner, const PreviewRaster& raster,
                  const std::vector<std::string>& notes);

  // Renders the mesh tables and measures the render against the raster, when the window shows;
  // a hidden window does it when it shows next.
  void Refresh();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowChosenImage();

  const PreviewRaster& raster_;
  const std::vector<std::string>& notes_;
  bool hasMesh_ = false;
  RgbImage render_;
  RgbImage heatMap_;

  PictureView* picPicture_ = nullptr;
  PictureView* picRender_ = nullptr;
  QLabel* lblRender_ = nullptr;
  QRadioButton* optRender_ = nullptr;
  QRadioButton* optHeatMap_ = nullptr;
  QLabel* lblFigures_ = nullptr;
  QLabel* lblSphere_ = nullptr;  // the seam and pole figures and their hints
  QLabel* lblNotes_ = nullptr;
};

}  // namespace skyloom
