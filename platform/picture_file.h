// Reading a picture file for Load Image and the batch: bounded in memory, never blocked by what is
// not a file, and failing rather than showing a picture its file does not hold in full.
#pragma once

#include <QImage>
#include <QtGlobal>
#include <filesystem>
#include <functional>

#include "mesh/status.h"

namespace skyloom {

// Pictures whose pixels take up to this much memory (4 bytes each) are decoded whole: 1 GiB
// holds 16384 x 16384 pixels.
inline constexpr qint64 kWholeDecodeBytes = qint64(1) << 30;

// Reads the picture file `file` (its name as the system's bytes, whatever their encoding) with
// Qt's image readers (PNG, JPEG, BMP, GIF and every other format with a plugin; the format is
// told from the content, not the name) into `picture`, as an opaque image: transparent parts are
// laid over black.
//  - Only a regular file is opened: a named pipe, a device or a folder is refused before it is
//    opened, so the load cannot block on it.
//  - The size in the picture's header decides how it is decoded, before any pixel is: up to
//    `wholeDecodeBytes` whole (Qt's own allocation limit does not apply), so the preview raster is
//    the smooth scale of all its pixels; beyond it, already scaled to at most 4 times the grid
//    each way where the reader can decode scaled, and otherwise not at all: "the picture is too
//    large for memory (W × H)". The same failure stands for memory that runs out on the way.
//    A reader whose picture turns out larger than `wholeDecodeBytes` (or a scaled decode) for all
//    its header said is stopped by Qt's allocation limit, set to that while it reads: it fails
//    with the reader's reason.
//  - A file that ends before its picture does fails with "the picture file ends early", whether
//    its reader gives up or would fill the rest in (JPEG, GIF, BMP, XBM).
//  - `stopRequested`, when given, is asked as the file is read; once it answers true the load
//    ends with "interrupted".
// On failure `picture` is unchanged and the status names the file, its size when known, and the
// reason. Needs a QCoreApplication for the format plugins.
Status LoadPicture(const std::filesystem::path& file, QImage* picture,
                   qint64 wholeDecodeBytes = kWholeDecodeBytes,
                   const std::function<bool()>& stopRequested = {});

// The failure of a later step that runs out of memory with a loaded picture of `size` (scaling it
// into the preview raster), worded as LoadPicture words its own.
Status PictureTooLargeForMemory(const std::filesystem::path& file, const QSize& size);

}  // namespace skyloom
