// The preview Image1: the current picture, stretched, with the mesh overlay drawn over it.
#pragma once

#include <QImage>
#include <QLine>
#include <QPoint>
#include <vector>

#include "app/picture_view.h"

namespace skyloom {

// The overlay is not part of the picture: it lasts until the next explicit repaint (Refresh) or
// the next picture, while repaints that the window system asks for (uncovering, resizing) draw
// it again.
class PreviewWidget : public PictureView {
  Q_OBJECT

 public:
  explicit PreviewWidget(QWidget* parent = nullptr);

  // Shows a new picture; the overlay goes.
  void SetPicture(const QImage& picture);

  // Adds straight lines in the overlay colour (200, 200, 200), one pixel wide and solid. The end
  // points are in twips of the main window's client area, e.g. (kPreviewLeft + 10 * x,
  // kPreviewTop + 10 * y) for grid point (x, y).
  void AddOverlayLines(const std::vector<QLine>& windowTwipLines);
  // The same for the lines that `append` appends to the vector it is given, which holds the
  // overlay's lines so far: a mesh's lines go straight into the overlay's memory.
  template <typename Append>
  void AppendOverlayLines(Append&& append) {
    append(overlayLines_);
    overlaidKnown_ = false;
    update();
  }
  const std::vector<QLine>& overlayLines() const { return overlayLines_; }

  // Wipes the overlay and paints the bare picture at once.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The picture with the overlay over it, drawn whole when the overlay changes, or the preview's
  // place, size or scale; repaints then only copy it. Its memory is kept for the next overlay.
  void DrawOverlaid();

  std::vector<QLine> overlayLines_;
  QImage overlaid_;
  bool overlaidKnown_ = false;  // whether overlaid_ shows overlayLines_
  QPoint overlaidPlace_;
  double overlaidTwipsPerPixel_ = 0;
};

}  // namespace skyloom
