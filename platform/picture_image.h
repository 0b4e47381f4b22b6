// Pictures of any size between Qt images and the plain Picture the preparation works on.
#pragma once

#include <QImage>
#include <filesystem>

#include "mesh/picture.h"
#include "mesh/status.h"

namespace skyloom {

// The pixels of `image` at its own size, as opaque RGB (transparent parts laid over black, as the
// preview shows them). A null image gives an empty picture.
Picture PictureOf(const QImage& image);

// `picture` as a Qt image of its size (QImage::Format_RGB888), pixel for pixel.
QImage QImageOf(const Picture& picture);

// Saves `image` as the PNG file `path` (a name as the system's bytes) with WriteOutputFile: a
// failed save leaves any file of that name whole. The status names the file and the reason.
Status SaveImagePng(const QImage& image, const std::filesystem::path& path);

}  // namespace skyloom
