// Outer window placement between pixels and twips.
#include "app/window_placement.h"

#include <QWindow>
#include <algorithm>

#include "platform/twips.h"

namespace skyloom {

void ApplyOuterPlacement(QWidget* window, const WindowPlacement& placement) {
  const QMargins frame = window->windowHandle() != nullptr ? window->windowHandle()->frameMargins() : QMargins();
  // move() places the outer frame, resize() the client area inside it.
  window->move(TwipsToPixels(placement.left), TwipsToPixels(placement.top));
  window->resize(std::max(0, TwipsToPixels(placement.width) - frame.left() - frame.right()),
                 std::max(0, TwipsToPixels(placement.height) - frame.top() - frame.bottom()));
}

WindowPlacement PlacementOfFrame(const QRect& outerFrame) {
  WindowPlacement placement;
  placement.left = static_cast<float>(PixelsToTwips(outerFrame.x()));
  placement.top = static_cast<float>(PixelsToTwips(outerFrame.y()));
  placement.width = static_cast<float>(PixelsToTwips(outerFrame.width()));
  placement.height = static_cast<float>(PixelsToTwips(outerFrame.height()));
  return placement;
}

}  // namespace skyloom
