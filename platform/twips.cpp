// Twips to pixels and back at the primary screen's logical DPI.
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace skyloom {
namespace {

// Windows and positions beyond this many pixels exist on no screen; a kept placement that holds
// such a number must still convert without overflowing an int. It is Qt's largest widget size.
constexpr double kPixelLimit = (1 << 24) - 1;

// The DPI the designed layout was drawn for, used when there is no screen at all.
constexpr double kDesignDpi = 96;

}  // namespace

double TwipsPerPixel() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : kDesignDpi;
  return kTwipsPerInch / (dpi > 0 ? dpi : kDesignDpi);
}

int TwipsToPixels(double twips) {
  const double pixels = std::round(twips / TwipsPerPixel());
  if (std::isnan(pixels)) return 0;
  return static_cast<int>(std::clamp(pixels, -kPixelLimit, kPixelLimit));
}

double PixelsToTwips(int pixels) { return pixels * TwipsPerPixel(); }

QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
               TwipsToPixels(height));
}

}  // namespace skyloom
