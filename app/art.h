// The built-in pictures, compiled in as Qt resources (drawn by tools/skyloom-art).
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace skyloom {

// 640 x 480: the preview's picture at start, a bright nebula on black.
QImage DefaultPicture();
// The splash window's title picture.
QImage TitlePicture();
// The window icon of every Skyloom window.
QIcon WindowIcon();
// The icon as a 32 x 32 picture, for the About window's picture box.
QPixmap IconPicture();
// 784 x 510: the Tips window's background, a star field with a nebula.
QPixmap TipsBackground();
// 320 x 240 and 640 x 480: the Tips window's poor and good source pictures.
QImage PoorExample();
QImage GoodExample();
// 478 x 479: the About window's background nebula.
QPixmap AboutBackground();

}  // namespace skyloom
