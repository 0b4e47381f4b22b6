// The stretching picture view.
#include "app/picture_view.h"

#include <QPainter>

namespace skyloom {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted here, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Emptying the stretched copy makes the next paint stretch the picture afresh, so a picture,
// border or size change never shows a stale copy.
void PictureView::SetPicture(const QImage& picture) {
  picture_ = picture;
  stretched_ = QPixmap();
  update();
}

// The border moves the inside rectangle by one pixel on each side, so the stretched copy is
// rebuilt as well.
void PictureView::SetSingleLineBorder(bool border) {
  border_ = border;
  stretched_ = QPixmap();
  update();
}

void PictureView::resizeEvent(QResizeEvent* event) {
  stretched_ = QPixmap();
  QWidget::resizeEvent(event);
}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPicture(painter);
}

void PictureView::PaintPicture(QPainter& painter) {
  const QRect inside = border_ ? rect().adjusted(1, 1, -1, -1) : rect();
  // The stretch is made on the first paint after a change, at device pixels: a 320x240 view with a
  // border at ratio 2 gives 318x238 inside and a 636x476 pixmap.
  if (stretched_.isNull() && !picture_.isNull() && !inside.isEmpty()) {
    const qreal ratio = devicePixelRatioF();
    stretched_ = QPixmap::fromImage(
        picture_.scaled(inside.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    stretched_.setDevicePixelRatio(ratio);
  }
  if (stretched_.isNull()) {
    painter.fillRect(inside, Qt::black);
  } else {
    painter.drawPixmap(inside.topLeft(), stretched_);
  }
  if (border_) {
    painter.setPen(QPen(Qt::black, 0));
    // A zero-width pen is one pixel wide, and shrinking the rectangle by one keeps its outline on
    // the view's outermost pixels, the ring the inside rectangle leaves out.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace skyloom
