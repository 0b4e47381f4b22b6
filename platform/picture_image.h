// Pictures of any size between Qt images and the plain Picture the preparation works on.
#pragma once

#include <QImage>

#include "mesh/picture.h"

namespace skyloom {

// The pixels of `image` at its own size, as opaque RGB (transparent parts laid over black, as the
// preview shows them). A null image gives an empty picture.
Picture PictureOf(const QImage& image);

// `picture` as a Qt image of its size (QImage::Format_RGB888), pixel for pixel.
QImage QImageOf(const Picture& picture);

}  // namespace skyloom
