// Designed twips turned into widget geometry.
#include "app/twips_layout.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/twips.h"

namespace skyloom {

void PlaceInTwips(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(TwipsRect(left, top, width, height));
}

void SizeInTwips(QWidget* window, int width, int height) {
  window->resize(TwipsToPixels(width), TwipsToPixels(height));
}

// The surface keeps its fixed size inside a frameless scroll area that fills the window through a
// zero-margin layout, so controls placed on it never move.
QWidget* ScrollingSurfaceInTwips(QWidget* window, int width, int height) {
  auto* surface = new QWidget;
  surface->setObjectName("surface");
  SizeInTwips(surface, width, height);
  auto* scroll = new QScrollArea(window);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(surface);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  // The window gets the surface's size, so scroll bars appear only once it is made smaller.
  SizeInTwips(window, width, height);
  return surface;
}

}  // namespace skyloom
