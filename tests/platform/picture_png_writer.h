// PNG files of every kind libpng writes (colour types, bit depths, transparency, interlacing),
// written a row at a time, so that pictures far larger than memory would hold cost no memory.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace skyloom::testing {

struct PngKind {
  int colorType = PNG_COLOR_TYPE_RGB;  // PNG_COLOR_TYPE_...
  int depth = 8;                       // bits a sample
  bool interlaced = false;
};

// The samples of row `y` into `row` (already the row's size): big-endian for 16-bit samples,
// packed for depths below 8, palette indices for a palette picture.
using PngRows = std::function<void(std::uint32_t y, std::vector<png_byte>* row)>;

// Writes `file`, a PNG of `width` x `height` pixels of `kind` whose rows `rows` gives; `palette`
// (RGB triplets) and `transparency` (a tRNS chunk's bytes) are written when not empty. No filter
// and level 1 compression keep large pictures quick. False when libpng refused.
inline bool WritePng(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
                     const PngKind& kind, const PngRows& rows,
                     const std::vector<png_color>& palette = {},
                     const std::vector<png_byte>& transparency = {}) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row;
  bool written = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, kind.depth, kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty()) {
      // A palette's alphas, or the one transparent grey or colour as 16-bit values.
      png_color_16 colour{};
      const auto value = [&](std::size_t at) {
        return png_uint_16(transparency[at] << 8 | transparency[at + 1]);
      };
      if (kind.colorType == PNG_COLOR_TYPE_GRAY) colour.gray = value(0);
      if (kind.colorType == PNG_COLOR_TYPE_RGB) {
        colour.red = value(0);
        colour.green = value(2);
        colour.blue = value(4);
      }
      const bool alphas = kind.colorType == PNG_COLOR_TYPE_PALETTE;
      png_set_tRNS(png, info, transparency.data(), alphas ? int(transparency.size()) : 1,
                   alphas ? nullptr : &colour);
    }
    png_write_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
      for (std::uint32_t y = 0; y < height; ++y) {
        rows(y, &row);
        png_write_row(png, row.data());
      }
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 && written;
}

}  // namespace skyloom::testing
