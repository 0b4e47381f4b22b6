// The preview and its overlay of mesh lines.
#include "app/preview_widget.h"

#include <QPainter>
#include <cmath>

#include "platform/twips.h"

namespace skyloom {
namespace {

const QColor kOverlayColour(200, 200, 200);

}  // namespace

PreviewWidget::PreviewWidget(QWidget* parent) : PictureView(parent) { SetSingleLineBorder(true); }

void PreviewWidget::SetPicture(const QImage& picture) {
  overlayLines_.clear();
  PictureView::SetPicture(picture);
  repaint();
}

void PreviewWidget::AddOverlayLines(const std::vector<QLine>& windowTwipLines) {
  overlayLines_.insert(overlayLines_.end(), windowTwipLines.begin(), windowTwipLines.end());
  update();
}

void PreviewWidget::Refresh() {
  overlayLines_.clear();
  repaint();
}

void PreviewWidget::paintEvent(QPaintEvent* event) {
  PictureView::paintEvent(event);
  if (overlayLines_.empty()) return;

  // Window twips to this widget's pixels: the same whole pixel a point of the window has.
  const double twipsPerPixel = TwipsPerPixel();
  const auto local = [&](int twipX, int twipY) {
    return QPoint(static_cast<int>(std::floor(twipX / twipsPerPixel)) - x(),
                  static_cast<int>(std::floor(twipY / twipsPerPixel)) - y());
  };
  std::vector<QLine> lines;
  lines.reserve(overlayLines_.size());
  for (const QLine& line : overlayLines_) {
    lines.emplace_back(local(line.x1(), line.y1()), local(line.x2(), line.y2()));
  }
  QPainter painter(this);
  painter.setPen(QPen(kOverlayColour, 0, Qt::SolidLine));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

}  // namespace skyloom
