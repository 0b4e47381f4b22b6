// The Game View window frmGameView: the mesh as the game shows it, seen from the centre of its
// sphere, with the seam and pole figures of its render and a panorama to save.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/common_dialog.h"
#include "app/game_view_canvas.h"
#include "mesh/plain_mesh.h"

namespace skyloom {

// A window owned by the main window (it closes with it), not modal. Top: the view of the mesh
// tables, 800 x 600 pixels when it opens, growing with the window. Below: the seam, grid and edge
// switches, Save Panorama As, the look, the seam and pole figures and a hint when one is high.
// Refresh() takes the mesh tables afresh; the main window calls it whenever the mesh changes.
class frmGameView : public QWidget {
  Q_OBJECT

 public:
  explicit frmGameView(QWidget* owner);

  // Takes the mesh tables and measures their render, when the window shows; a hidden window does
  // it when it shows next.
  void Refresh();

  // The view; null on a display without OpenGL, where the window says so in its place. When the
  // display's OpenGL refuses its shaders, a notice with the reason takes its place.
  GameViewCanvas* canvas() const { return canvas_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The canvas's OpenGL refused its shaders: a notice with the reason takes the view's place.
  void ShowCannotDraw(const QString& reason);
  void ShowLook();
  void ShowLines();
  void SavePanorama();

  PlainMesh mesh_;
  bool sized_ = false;
  CommonDialog dlgPanorama_;

  GameViewCanvas* canvas_ = nullptr;
  QCheckBox* chkSeam_ = nullptr;
  QCheckBox* chkGrid_ = nullptr;
  QCheckBox* chkEdges_ = nullptr;
  QPushButton* cmdSavePanorama_ = nullptr;
  QLabel* lblLook_ = nullptr;
  QLabel* lblFigures_ = nullptr;
  QLabel* lblHints_ = nullptr;
};

}  // namespace skyloom
