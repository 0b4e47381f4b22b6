// Pictures decoded reduced: the size a picture too large to decode whole is decoded at, and the
// PNG and WebP decoders that read a file straight to that size, without the whole picture in
// memory at once.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>

#include "mesh/status.h"

namespace skyloom {

// The factor a picture of `size` is reduced by: the largest whole number that leaves it at least
// twice the grid each way (the preview raster is the picture stretched to the grid) and at least
// 16 times the grid's pixels (four times the pixels the preparation works on, which is twice the
// grid each way, aspect kept), so that every later smooth scaling still averages. 1 (no
// reduction) when the picture is not larger than that.
int ReductionFactor(QSize size);

// `size` reduced by `factor`: each side divided by it, rounded up.
QSize ReducedSize(QSize size, int factor);

// Reads the PNG file in `file` from its start, reduced by `factor`: each pixel of the result
// (QImage::Format_RGB32) is the mean of a block of factor x factor pixels of the picture (fewer at
// its right and bottom edges) laid over black, rounded; 16-bit samples are averaged at their full
// precision, so a 16-bit picture is never held at 16 bits. Besides the result it holds the sums of
// one row of it (of all of it for an interlaced file) and one row of the file. Fails with "the
// picture file ends early" when the file ends before its picture (or before its end chunk), and
// otherwise with libpng's reason; memory that runs out throws std::bad_alloc.
Result<QImage> ReadPngReduced(QIODevice& file, int factor);

// Reads the still WebP file in `file` from its start, scaled to `size` by libwebp's own scaling as
// it decodes (QImage::Format_RGB32, laid over black). A lossy picture is decoded a few rows at a
// time; the lossless format lets a pixel copy any earlier one, so its decoder holds the whole
// picture, 4 bytes a pixel. Fails as ReadPngReduced does; an animated file fails with "an animated
// WebP file" (libwebp's still decoder reads no animation).
Result<QImage> ReadWebpReduced(QIODevice& file, QSize size);

// Why a reduced decode failed when the file ends before its picture.
inline constexpr const char* kEndsEarly = "the picture file ends early";

}  // namespace skyloom
