// Designed twips turned into widget geometry.
#include "app/twips_layout.h"

#include "platform/twips.h"

namespace skyloom {

void PlaceInTwips(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(TwipsRect(left, top, width, height));
}

void SizeInTwips(QWidget* window, int width, int height) {
  window->resize(TwipsToPixels(width), TwipsToPixels(height));
}

}  // namespace skyloom
