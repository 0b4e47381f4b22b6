// Placing controls at their designed positions and sizes, given in twips.
#pragma once

#include <QWidget>

namespace skyloom {

// Puts `widget` at (left, top) of its parent with the size width x height, all in twips.
void PlaceInTwips(QWidget* widget, int left, int top, int width, int height);

// Gives a window a client area of width x height twips.
void SizeInTwips(QWidget* window, int width, int height);

// Gives `window` a client area of width x height twips that scrolls when the window is made
// smaller than that (a screen too small for the design, at a large scale), and returns the
// surface of that size on which the window's controls are placed.
QWidget* ScrollingSurfaceInTwips(QWidget* window, int width, int height);

}  // namespace skyloom
