// A window's outer frame on the screen in twips, as the settings store keeps it.
#pragma once

#include <QRect>
#include <QWidget>

#include "platform/settings_store.h"

namespace skyloom {

// Moves and sizes `window` so that its outer frame (client area plus the frame the window
// manager draws, nothing before one has framed it) lies at `placement`.
void ApplyOuterPlacement(QWidget* window, const WindowPlacement& placement);

// The placement, in twips, of an outer frame given in pixels.
WindowPlacement PlacementOfFrame(const QRect& outerFrame);

}  // namespace skyloom
