// The built-in pictures, read from the resources under :/art.
#include "app/art.h"

namespace skyloom {

QImage DefaultPicture() { return QImage(":/art/default.png"); }
QImage TitlePicture() { return QImage(":/art/title.png"); }

QIcon WindowIcon() {
  QIcon icon;
  icon.addFile(":/art/icon-32.png", QSize(32, 32));
  icon.addFile(":/art/icon-256.png", QSize(256, 256));
  return icon;
}

QPixmap IconPicture() { return QPixmap(":/art/icon-32.png"); }
QPixmap TipsBackground() { return QPixmap(":/art/tips.png"); }
QImage PoorExample() { return QImage(":/art/poor.png"); }
QImage GoodExample() { return QImage(":/art/good.png"); }
QPixmap AboutBackground() { return QPixmap(":/art/about.png"); }

}  // namespace skyloom
