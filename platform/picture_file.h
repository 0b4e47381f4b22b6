// Reading a picture file for Load Image and the batch: bounded in memory, never blocked by what is
// not a file, and failing rather than showing a picture its file does not hold in full.
#pragma once

#include <QImage>
#include <QtGlobal>
#include <filesystem>
#include <functional>

#include "mesh/status.h"

namespace skyloom {

// Pictures of up to this many pixels are decoded whole, as their reader gives them: 8192 x 8192
// holds every ordinary photograph.
inline constexpr qint64 kWholeDecodePixels = qint64(8192) * 8192;
// The most memory a decode may take: 1 GiB holds 16384 x 16384 pixels of 4 bytes.
inline constexpr qint64 kDecodeBytes = qint64(1) << 30;

// How LoadPicture decodes, by the size in a picture's header.
struct DecodeLimits {
  // Pictures of more pixels than this are decoded reduced.
  qint64 wholePixels = kWholeDecodePixels;
  // What any decode may take, and the readers' allocation limit while they read.
  qint64 bytes = kDecodeBytes;
};

// Reads the picture file `file` (its name as the system's bytes, whatever their encoding) with
// Qt's image readers (PNG, JPEG, BMP, GIF and every other format with a plugin; the format is
// told from the content, not the name) into `picture`, as an opaque image (QImage::Format_RGB32):
// transparent parts are laid over black.
//  - Only a regular file is opened: a named pipe, a device or a folder is refused before it is
//    opened, so the load cannot block on it.
//  - The size in the picture's header decides how it is decoded, before any pixel is. Up to
//    `limits.wholePixels` pixels whole (within `limits.bytes`; Qt's own allocation limit does
//    not apply), so the preview raster is the smooth scale of all its pixels. Beyond that,
//    reduced to the size it is used at (ReductionFactor, ReducedSize: still at least twice the
//    preview raster and the preparation each way): a PNG read row by row into the means of its
//    blocks, 16-bit samples converted as they are read; a still WebP scaled by its decoder as it
//    decodes; a picture whose reader decodes scaled itself (JPEG) at that size; any other decoded
//    whole within `limits.bytes`, then reduced. A picture that cannot be had so fails with "the
//    picture is too large for memory (W × H)", as does memory that runs out on the way.
//    A reader whose picture turns out larger than `limits.bytes` for all its header said is
//    stopped by Qt's allocation limit, set to that while it reads: it fails with the reader's
//    reason.
//  - A file that ends before its picture does fails with "the picture file ends early", whether
//    its reader gives up or would fill the rest in (JPEG, GIF, BMP, XBM).
//  - `stopRequested`, when given, is asked as the file is read; once it answers true the load
//    ends with "interrupted".
// On failure `picture` is unchanged and the status names the file, its size when known, and the
// reason. Needs a QCoreApplication for the format plugins.
Status LoadPicture(const std::filesystem::path& file, QImage* picture,
                   const DecodeLimits& limits = {},
                   const std::function<bool()>& stopRequested = {});

// The failure of a later step that runs out of memory with a loaded picture of `size` (scaling it
// into the preview raster), worded as LoadPicture words its own.
Status PictureTooLargeForMemory(const std::filesystem::path& file, const QSize& size);

}  // namespace skyloom
