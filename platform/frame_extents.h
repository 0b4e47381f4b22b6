// The frame a window manager draws around a top-level window, as the window system reports it.
#pragma once

#include <QMargins>
#include <optional>

class QWindow;

namespace skyloom {

// Asks the window manager which frame it will draw around `window`, which is created but not yet
// shown, and waits for the answer up to a short time. The margins are in the window's own
// (device-independent) pixels: left, top, right, bottom. Nothing when the platform is not X11,
// no window manager that answers such requests runs, or it did not answer in time.
std::optional<QMargins> RequestFrameExtents(QWindow* window);

// The frame around `window` as the window manager reports it now (it changes, for instance,
// when the window is maximized and loses its borders). Nothing when the platform is not X11 or
// no window manager has said anything about this window.
std::optional<QMargins> CurrentFrameExtents(QWindow* window);

}  // namespace skyloom
