// The grid images of the renderer, and images of any size (views of the sphere, panoramas), as Qt
// images: from the preview raster, for showing, and as PNG (platform/png_files.h).
#pragma once

#include <QImage>
#include <filesystem>

#include "mesh/picture.h"
#include "mesh/rgb_image.h"
#include "mesh/status.h"
#include "platform/picture_image.h"
#include "platform/png_files.h"

namespace skyloom {

// The pixels of a 640 x 480 raster (the preview raster) as an RgbImage; a raster of another size
// is scaled to the grid first, as the preview raster is.
RgbImage RgbImageOf(const QImage& raster);

// `image` as a 640 x 480 Qt image (QImage::Format_RGB888), pixel for pixel.
QImage QImageOf(const RgbImage& image);

}  // namespace skyloom
