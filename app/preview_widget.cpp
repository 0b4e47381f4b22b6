// The preview and its overlay of mesh lines.
#include "app/preview_widget.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/twips.h"

namespace skyloom {
namespace {

const QColor kOverlayColour(200, 200, 200);

// Window twips to a widget's pixels along one axis: the whole pixel floor(twip / twipsPerPixel)
// of the window, less the widget's offset. A mesh's lines use a few thousand twips per axis,
// each many times, so the pixel of every twip between the lowest and the highest used is worked
// out once (up to kMostKept of them; beyond that each is worked out when asked).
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

// `lines` (window twips) in the pixels of a widget at `place`, each line once. The raster engine
// draws a one-pixel line the same from either end, so a line and its reverse cover the same
// pixels; the overlay has every edge shared by two faces twice, once each way, and many short
// edges fall on the same pixels too.
std::vector<QLine> DistinctPixelLines(const std::vector<QLine>& lines, double twipsPerPixel,
                                      QPoint place) {
  int lowX = std::numeric_limits<int>::max(), highX = std::numeric_limits<int>::min();
  int lowY = lowX, highY = highX;
  for (const QLine& line : lines) {
    lowX = std::min({lowX, line.x1(), line.x2()});
    highX = std::max({highX, line.x1(), line.x2()});
    lowY = std::min({lowY, line.y1(), line.y2()});
    highY = std::max({highY, line.y1(), line.y2()});
  }
  const AxisPixels pixelX(lowX, highX, twipsPerPixel, place.x());
  const AxisPixels pixelY(lowY, highY, twipsPerPixel, place.y());

  // An open-addressed set of the lines kept, by index, at most two thirds full.
  std::size_t capacity = 16;
  while (2 * capacity < 3 * lines.size()) capacity *= 2;
  const std::size_t mask = capacity - 1;
  std::vector<std::int32_t> table(capacity, -1);
  std::vector<QLine> kept;
  kept.reserve(lines.size());
  for (const QLine& line : lines) {
    QPoint a(pixelX(line.x1()), pixelY(line.y1()));
    QPoint b(pixelX(line.x2()), pixelY(line.y2()));
    if (std::pair(b.x(), b.y()) < std::pair(a.x(), a.y())) std::swap(a, b);
    const QLine pixels(a, b);
    std::uint64_t hash = static_cast<std::uint32_t>(a.x()) * 0x9E3779B97F4A7C15u;
    for (const int value : {a.y(), b.x(), b.y()})
      hash = (hash ^ static_cast<std::uint32_t>(value)) * 0x9E3779B97F4A7C15u;
    std::size_t slot = (hash >> 32) & mask;
    while (table[slot] >= 0 && kept[static_cast<std::size_t>(table[slot])] != pixels)
      slot = (slot + 1) & mask;
    if (table[slot] < 0) {
      table[slot] = static_cast<std::int32_t>(kept.size());
      kept.push_back(pixels);
    }
  }
  return kept;
}

}  // namespace

PreviewWidget::PreviewWidget(QWidget* parent) : PictureView(parent) { SetSingleLineBorder(true); }

void PreviewWidget::SetPicture(const QImage& picture) {
  overlayLines_.clear();
  ForgetPixelLines();
  PictureView::SetPicture(picture);
  repaint();
}

void PreviewWidget::AddOverlayLines(const std::vector<QLine>& windowTwipLines) {
  overlayLines_.insert(overlayLines_.end(), windowTwipLines.begin(), windowTwipLines.end());
  ForgetPixelLines();
  update();
}

void PreviewWidget::Refresh() {
  overlayLines_.clear();
  ForgetPixelLines();
  repaint();
}

void PreviewWidget::ForgetPixelLines() {
  pixelLines_.clear();
  pixelLinesKnown_ = false;
}

void PreviewWidget::paintEvent(QPaintEvent* event) {
  PictureView::paintEvent(event);
  if (overlayLines_.empty()) return;

  const double twipsPerPixel = TwipsPerPixel();
  if (!pixelLinesKnown_ || pixelLinesPlace_ != pos() || pixelLinesTwipsPerPixel_ != twipsPerPixel) {
    pixelLines_ = DistinctPixelLines(overlayLines_, twipsPerPixel, pos());
    pixelLinesKnown_ = true;
    pixelLinesPlace_ = pos();
    pixelLinesTwipsPerPixel_ = twipsPerPixel;
  }
  QPainter painter(this);
  painter.setPen(QPen(kOverlayColour, 0, Qt::SolidLine));
  painter.drawLines(pixelLines_.data(), static_cast<int>(pixelLines_.size()));
}

}  // namespace skyloom
