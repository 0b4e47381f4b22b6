// Placing controls at their designed positions and sizes, given in twips.
#pragma once

#include <QWidget>

namespace skyloom {

// Puts `widget` at (left, top) of its parent with the size width x height, all in twips.
void PlaceInTwips(QWidget* widget, int left, int top, int width, int height);

// Gives a window a client area of width x height twips.
void SizeInTwips(QWidget* window, int width, int height);

}  // namespace skyloom
