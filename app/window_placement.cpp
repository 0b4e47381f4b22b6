// Outer window frames: the arithmetic between frame and client area, pixels and twips, and the
// main window's kept placement.
#include "app/window_placement.h"

#include <QWindow>
#include <algorithm>

#include "platform/frame_extents.h"
#include "platform/twips.h"

namespace skyloom {
namespace {

// The frame the window manager will draw around the created, not yet shown `window`.
QMargins ExpectedFrame(QWidget* window) {
  QWindow* handle = window->windowHandle();
  return RequestFrameExtents(handle).value_or(handle->frameMargins());
}

}  // namespace

QRect ClientInFrame(const QRect& outerFrame, const QMargins& margins) {
  const QRect client = outerFrame.marginsRemoved(margins);
  return QRect(client.topLeft(), QSize(std::max(0, client.width()), std::max(0, client.height())));
}

QRect FrameAroundClient(const QRect& client, const QMargins& margins) {
  return client.marginsAdded(margins);
}

WindowPlacement PlacementOfFrame(const QRect& outerFrame) {
  WindowPlacement placement;
  placement.left = static_cast<float>(PixelsToTwips(outerFrame.x()));
  placement.top = static_cast<float>(PixelsToTwips(outerFrame.y()));
  placement.width = static_cast<float>(PixelsToTwips(outerFrame.width()));
  placement.height = static_cast<float>(PixelsToTwips(outerFrame.height()));
  return placement;
}

QRect FrameOfPlacement(const WindowPlacement& placement) {
  return QRect(TwipsToPixels(placement.left), TwipsToPixels(placement.top),
               TwipsToPixels(placement.width), TwipsToPixels(placement.height));
}

QMargins FrameMarginsNow(QWidget* window) {
  QWindow* handle = window->windowHandle();
  if (handle == nullptr) return QMargins();
  return CurrentFrameExtents(handle).value_or(handle->frameMargins());
}

QRect OuterFrame(QWidget* window) {
  return FrameAroundClient(window->geometry(), FrameMarginsNow(window));
}

void PlaceOuterFrame(QWidget* window, const QRect& outerFrame) {
  window->winId();
  // Placed by its client area, which Qt asks the manager to keep where it is (static gravity):
  // the manager draws its frame around it, so the frame lands at `outerFrame`.
  window->setGeometry(ClientInFrame(outerFrame, ExpectedFrame(window)));
}

void CentreOverOwner(QWidget* window, QWidget* owner) {
  window->winId();
  const QMargins margins = ExpectedFrame(window);
  QRect frame = FrameAroundClient(QRect(QPoint(), window->size()), margins);
  frame.moveCenter(OuterFrame(owner).center());
  window->setGeometry(ClientInFrame(frame, margins));
}

void KeptPlacement::Restore(QWidget* window, const WindowPlacement& placement) {
  restored_ = placement;
  restoredFrame_ = FrameOfPlacement(placement);
  PlaceOuterFrame(window, restoredFrame_);
}

void KeptPlacement::Track(const QWidget* window) {
  if (window->isVisible() && window->windowState() == Qt::WindowNoState)
    normalClient_ = window->geometry();
}

std::optional<WindowPlacement> KeptPlacement::PlacementToStore(QWidget* window) const {
  if (window->isMinimized()) return std::nullopt;
  // Maximized: the bounds it has now. Normal: the last normal area (the area now, when the window
  // never moved or resized while shown). Either way with the frame the manager draws now.
  const QRect client =
      window->isMaximized() || normalClient_.isNull() ? window->geometry() : normalClient_;
  const QRect frame = FrameAroundClient(client, FrameMarginsNow(window));
  if (frame == restoredFrame_) return restored_;
  return PlacementOfFrame(frame);
}

}  // namespace skyloom
