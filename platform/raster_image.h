// The grid images of the renderer as Qt images: from the preview raster, for showing, and as PNG.
#pragma once

#include <QImage>
#include <QString>

#include "mesh/rgb_image.h"
#include "mesh/status.h"

namespace skyloom {

// The pixels of a 640 x 480 raster (the preview raster) as an RgbImage; a raster of another size
// is scaled to the grid first, as the preview raster is.
RgbImage RgbImageOf(const QImage& raster);

// `image` as a 640 x 480 Qt image (QImage::Format_RGB888), pixel for pixel.
QImage QImageOf(const RgbImage& image);

// Writes `image` as a PNG file at `path`, atomically: a failed write leaves any file of that name
// whole. The status names the file and the reason.
Status SavePng(const RgbImage& image, const QString& path);

}  // namespace skyloom
