// Twips, the unit of every designed position and size: 1440 to the inch, measured on the screen.
#pragma once

#include <QRect>

namespace skyloom {

inline constexpr double kTwipsPerInch = 1440;

// Twips per screen pixel: 1440 / the logical DPI of the primary screen, 15 at 96 DPI. Needs a
// QGuiApplication.
double TwipsPerPixel();

// The nearest whole pixel to `twips`, kept within the sizes a window can have.
int TwipsToPixels(double twips);
double PixelsToTwips(int pixels);

// The pixel rectangle of a rectangle designed in twips.
QRect TwipsRect(int left, int top, int width, int height);

}  // namespace skyloom
