// The preview and its overlay of mesh lines.
#include "app/preview_widget.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/overlay_lines.h"
#include "platform/twips.h"

namespace skyloom {
namespace {

const QColor kOverlayColour(200, 200, 200);

// Window twips to a widget's pixels along one axis: the whole pixel floor(twip / twipsPerPixel)
// of the window, less the widget's offset. A mesh's lines use a few thousand twips per axis,
// each many times, so the pixel of every twip from `low` to `high` is worked out once (up to
// kMostKept of them); any other twip is worked out when asked.
class AxisPixels {
 public:
  AxisPixels(int low, int high, double twipsPerPixel, int offset)
      : low_(low), twipsPerPixel_(twipsPerPixel), offset_(offset) {
    const std::int64_t count = std::min<std::int64_t>(std::int64_t{high} - low + 1, kMostKept);
    pixels_.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = Pixel(low + static_cast<int>(i));
  }

  int operator()(int twip) const {
    const std::int64_t at = std::int64_t{twip} - low_;
    return at >= 0 && at < static_cast<std::int64_t>(pixels_.size())
               ? pixels_[static_cast<std::size_t>(at)]
               : Pixel(twip);
  }

 private:
  static constexpr std::int64_t kMostKept = 1 << 16;

  int Pixel(int twip) const {
    return static_cast<int>(std::floor(twip / twipsPerPixel_)) - offset_;
  }

  int low_;
  double twipsPerPixel_;
  int offset_;
  std::vector<int> pixels_;
};

}  // namespace

PreviewWidget::PreviewWidget(QWidget* parent) : PictureView(parent) { SetSingleLineBorder(true); }

void PreviewWidget::SetPicture(const QImage& picture) {
  overlayLines_.clear();
  overlaidKnown_ = false;
  PictureView::SetPicture(picture);
  repaint();
}

void PreviewWidget::AddOverlayLines(const std::vector<QLine>& windowTwipLines) {
  AppendOverlayLines([&](std::vector<QLine>& lines) {
    lines.insert(lines.end(), windowTwipLines.begin(), windowTwipLines.end());
  });
}

void PreviewWidget::Refresh() {
  overlayLines_.clear();
  overlaidKnown_ = false;
  repaint();
}

void PreviewWidget::DrawOverlaid() {
  const qreal ratio = devicePixelRatioF();
  overlaidKnown_ = false;
  if (overlaid_.size() != size() * ratio) {
    overlaid_ = QImage(size() * ratio, QImage::Format_RGB32);
    if (overlaid_.isNull()) return;
  }
  overlaid_.setDevicePixelRatio(ratio);
  overlaidKnown_ = true;
  {
    QPainter painter(&overlaid_);
    PaintPicture(painter);
  }

  // Twips whose pixels are the preview's are looked up; the others are worked out when met.
  const auto axis = [&](int place, int extent) {
    return AxisPixels(static_cast<int>(std::floor(place * overlaidTwipsPerPixel_)),
                      static_cast<int>(std::ceil((place + extent) * overlaidTwipsPerPixel_)),
                      overlaidTwipsPerPixel_, place);
  };
  const AxisPixels pixelX = axis(overlaidPlace_.x(), width());
  const AxisPixels pixelY = axis(overlaidPlace_.y(), height());

  // The drawer takes the lines in whole device pixels that stay inside the preview; QPainter
  // draws the others, which it clips, and every line at a device pixel ratio other than 1.
  PixelLineDrawer drawer(overlaid_, kOverlayColour.rgb());
  const bool wholePixels = ratio == 1.0;
  std::vector<QLine> painted;
  for (const QLine& line : overlayLines_) {
    const QPoint a(pixelX(line.x1()), pixelY(line.y1()));
    const QPoint b(pixelX(line.x2()), pixelY(line.y2()));
    if (wholePixels && drawer.Contains(a) && drawer.Contains(b)) {
      drawer.Draw(a, b);
    } else {
      painted.emplace_back(a, b);
    }
  }
  if (!painted.empty()) {
    QPainter painter(&overlaid_);
    painter.setPen(QPen(kOverlayColour, 0, Qt::SolidLine));
    painter.drawLines(painted.data(), static_cast<int>(painted.size()));
  }
}

void PreviewWidget::paintEvent(QPaintEvent* event) {
  if (overlayLines_.empty()) {
    PictureView::paintEvent(event);
    return;
  }
  const double twipsPerPixel = TwipsPerPixel();
  if (!overlaidKnown_ || overlaidPlace_ != pos() || overlaidTwipsPerPixel_ != twipsPerPixel ||
      overlaid_.devicePixelRatio() != devicePixelRatioF() ||
      overlaid_.deviceIndependentSize() != QSizeF(size())) {
    overlaidPlace_ = pos();
    overlaidTwipsPerPixel_ = twipsPerPixel;
    DrawOverlaid();
  }
  QPainter painter(this);
  if (!overlaidKnown_) {
    PaintPicture(painter);  // no memory for the overlay
  } else {
    painter.drawImage(0, 0, overlaid_);
  }
}

}  // namespace skyloom
