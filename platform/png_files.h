// PNG files of renders, views and prepared pictures, for the rooms that hold no Qt image.
#pragma once

#include <filesystem>

#include "mesh/picture.h"
#include "mesh/rgb_image.h"
#include "mesh/status.h"

namespace skyloom {

// Writes `image` as a PNG file at `path` (a name as the system's bytes) with WriteOutputFile: a
// failed save leaves any file of that name whole. The status names the file and the reason.
Status SavePng(const RgbImage& image, const std::filesystem::path& path);
Status SavePng(const Picture& image, const std::filesystem::path& path);

}  // namespace skyloom
