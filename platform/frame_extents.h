// The frame a window manager draws around a top-level window, as the window system reports it.
#pragma once

#include <QMargins>
#include <QRect>
#include <optional>

class QWindow;

namespace skyloom {

// Asks the window manager which frame it will draw around `window`, which is created but not yet
// shown, and waits a moment for the answer (50 ms at most, no wait at all when no running manager
// says it answers such requests). The margins are in the window's own (device-independent)
// pixels: left, top, right, bottom. Nothing when the platform is not X11, no manager answers
// such requests, or the answer did not come in time; the frame is then learnt once the window is
// framed (FrameMarginsNow).
std::optional<QMargins> RequestFrameExtents(QWindow* window);

// The frame around `window` now, asked of the X server rather than taken from anything cached:
// the _NET_FRAME_EXTENTS the manager set on the window (it changes, for instance, when the window
// is maximized and loses its borders), or else, under a manager that sets no extents (twm), the
// window that the manager reparented it into, borders included (zero when the window sits
// straight on the root, as without a manager). Nothing when the platform is not X11, the window
// is not created, or a manager that sets extents has not set them on this window yet.
std::optional<QMargins> FrameMarginsNow(QWindow* window);

// The client area of `window` on the screen now, asked of the X server (Qt learns of a move by
// the manager only when its event has been handled). Nothing when the platform is not X11 or the
// window is not created.
std::optional<QRect> ClientAreaNow(QWindow* window);

}  // namespace skyloom
