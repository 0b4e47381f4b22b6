// A window's outer frame on the screen: placing a window by it, centring one over another, and
// the main window's placement as the settings store keeps it (twips).
#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <optional>

#include "platform/settings_store.h"

namespace skyloom {

// The frame arithmetic, in pixels: the client area that a frame of `margins` at `outerFrame`
// holds, and the frame of `margins` around `client`.
QRect ClientInFrame(const QRect& outerFrame, const QMargins& margins);
QRect FrameAroundClient(const QRect& client, const QMargins& margins);

// A placement in twips and the outer frame in whole pixels that it stands for.
WindowPlacement PlacementOfFrame(const QRect& outerFrame);
QRect FrameOfPlacement(const WindowPlacement& placement);

// The frame around the shown `window` now, as the window manager reports it (it changes when the
// window is maximized); where it reports nothing, Qt's own margins (zero without a manager).
QMargins FrameMarginsNow(QWidget* window);
// The outer frame of the shown `window` on the screen: its client area plus FrameMarginsNow.
QRect OuterFrame(QWidget* window);

// Puts the not yet shown top-level `window` so that its outer frame lies at `outerFrame`: the
// window manager is asked first which frame it will draw, and the client area goes inside it.
// Without an answer the frame counts as Qt knows it then (nothing before a manager frames it).
void PlaceOuterFrame(QWidget* window, const QRect& outerFrame);

// Puts the not yet shown top-level `window` so that the centre of its outer frame lies on the
// centre of the shown `owner`'s outer frame.
void CentreOverOwner(QWidget* window, QWidget* owner);

// The main window's placement between runs: restored at load, followed while the window is
// normal, and chosen again at close.
class KeptPlacement {
 public:
  // Puts the created, not yet shown `window` at `placement`.
  void Restore(QWidget* window, const WindowPlacement& placement);

  // Follows the window's client area while it is shown in the normal state; call it from the
  // window's move and resize events. Some window managers report a maximized window that is then
  // minimized wrongly, so the last normal area is kept rather than asked for at close.
  void Track(const QWidget* window);

  // What closing `window` stores: nothing while it is minimized; its maximized bounds while it is
  // maximized; otherwise its last normal outer frame. A frame that is still the one Restore gave
  // gives back the restored values themselves, so that starting and closing without a move
  // leaves the store as it was, digit for digit.
  std::optional<WindowPlacement> PlacementToStore(QWidget* window) const;

 private:
  WindowPlacement restored_;
  QRect restoredFrame_;
  QRect normalClient_;
};

}  // namespace skyloom
