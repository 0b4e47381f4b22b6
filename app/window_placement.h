// A window's outer frame on the screen: placing a window by it, keeping it on the screen's work
// area, centring one over another, and the main window's placement as the settings store keeps
// it (twips).
#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/settings_store.h"

namespace skyloom {

// The flags of a window owned by another: a dialog to the window system, owned by (transient for)
// its owner, so that it goes with it, stays above it and shows on no task bar of its own; sizable,
// with all three boxes.
inline constexpr Qt::WindowFlags kOwnedWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
    Qt::WindowCloseButtonHint;

// The frame arithmetic, in pixels: the client area that a frame of `margins` at `outerFrame`
// holds, and the frame of `margins` around `client`.
QRect ClientInFrame(const QRect& outerFrame, const QMargins& margins);
QRect FrameAroundClient(const QRect& client, const QMargins& margins);

// A placement in twips and the outer frame in whole pixels that it stands for.
WindowPlacement PlacementOfFrame(const QRect& outerFrame);
QRect FrameOfPlacement(const WindowPlacement& placement);

// `frame` moved as little as it takes to have its caption bar, the top `caption` pixels, whole on
// `workArea` (from its left edge, where the frame is wider than the work area). The rest of the
// frame may reach beyond the work area, as a window the user made so does.
QRect CaptionOnWorkArea(QRect frame, const QRect& workArea, int caption);

// `frame` made no larger than `workArea` and moved as little as it takes to lie on it whole.
QRect WholeOnWorkArea(QRect frame, const QRect& workArea);

// The work area (the screen less the panels of the window manager) of the screen that holds
// `point`, or of the primary screen when none does.
QRect WorkAreaAt(const QPoint& point);

// The outer frame of the shown `window` on the screen now: its client area and the frame the
// window manager draws around it (none without a manager).
QRect OuterFrame(QWidget* window);

// Where a window's outer frame goes, given the frame that the window manager draws around it
// (zero margins while that is not known).
using FrameRule = std::function<QRect(const QMargins& margins)>;

// Puts the top-level `window`, not yet created or shown, so that its outer frame opens where
// `rule` says:
// 1. its frame's top-left corner is asked for, which the manager honours whatever frame it
//    draws; when the manager tells the frame in time, the client area goes inside it at once;
// 2. once the window is shown and framed, the frame is learnt from the window system and the
//    window corrected to what `rule` says for it.
// `placed`, when given, is told each outer frame the window is put at, the last being where it
// settled. The window must not be moved or resized before it shows.
void PlaceOuterFrame(QWidget* window, FrameRule rule,
                     std::function<void(const QRect&)> placed = nullptr);

// Puts the not yet shown top-level `window` so that the centre of its outer frame lies on the
// centre of the shown `owner`'s outer frame, whole on the work area.
void CentreOverOwner(QWidget* window, QWidget* owner);

// Leaves the not yet shown top-level `window` where the window system puts new windows, unless
// that puts part of its outer frame off the work area: it is then moved onto it once it shows.
void KeepOnWorkArea(QWidget* window);

// The main window's placement between runs: restored at load and chosen again at close.
class KeptPlacement {
 public:
  // Puts the created, not yet shown `window` at `placement`, with its caption bar on the work
  // area.
  void Restore(QWidget* window, const WindowPlacement& placement);

  // What closing `window` stores: nothing while it is minimized; otherwise the outer frame it
  // shows (a maximized window's bounds). A frame that is still the one Restore put it at gives
  // back the restored values themselves, so that starting and closing without a move leaves the
  // store as it was, digit for digit, at any scale.
  std::optional<WindowPlacement> PlacementToStore(QWidget* window) const;

 private:
  WindowPlacement restored_;
  QRect placedFrame_;
};

}  // namespace skyloom
