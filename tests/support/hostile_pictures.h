// Picture files made byte by byte for the loader's limits: a tiny TIFF whose header claims a huge
// picture, a GIF writer (Qt writes none), and pictures cut short.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>
#include <cstdint>
#include <string>
#include <vector>

namespace skyloom::testing {

// `value` as `bytes` little-endian bytes appended to `out`.
inline void PutLittleEndian(std::string* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

// A grey TIFF of width x height black pixels in a few kilobytes: every strip of 100 rows is the
// same deflate stream, which the file holds once and every strip offset points to. Decoded whole
// it takes width x height bytes (4 times that as a Qt image).
//
//   0  "II" 42, first IFD at 8
//   8  IFD: 9 entries of 12 bytes (tag, type, count, value or offset), next IFD 0
//   ...  strip offsets, strip byte counts (one 32-bit word per strip), the deflate stream
inline std::string HugeBlackTiff(std::uint32_t width, std::uint32_t height) {
  constexpr std::uint32_t kRowsPerStrip = 100;
  const std::uint32_t strips = (height + kRowsPerStrip - 1) / kRowsPerStrip;
  const QByteArray zlib =
      qCompress(QByteArray(qsizetype(width) * kRowsPerStrip, '\0'), 9).mid(4);  // no Qt length
  constexpr std::uint32_t kEntries = 9;
  const std::uint32_t offsetsAt = 8 + 2 + 12 * kEntries + 4;
  const std::uint32_t countsAt = offsetsAt + 4 * strips;
  const std::uint32_t dataAt = countsAt + 4 * strips;
  constexpr int kShort = 3, kLong = 4;
  std::string tiff = "II";
  PutLittleEndian(&tiff, 42, 2);
  PutLittleEndian(&tiff, 8, 4);
  PutLittleEndian(&tiff, kEntries, 2);
  const std::uint32_t entries[kEntries][4] = {
      {256, kLong, 1, width},
      {257, kLong, 1, height},
      {258, kShort, 1, 8},
      {259, kShort, 1, 8},  // deflate
      {262, kShort, 1, 1},  // black is zero
      {273, kLong, strips, offsetsAt},
      {277, kShort, 1, 1},
      {278, kLong, 1, kRowsPerStrip},
      {279, kLong, strips, countsAt},
  };
  for (const auto& entry : entries) {
    PutLittleEndian(&tiff, entry[0], 2);
    PutLittleEndian(&tiff, entry[1], 2);
    PutLittleEndian(&tiff, entry[2], 4);
    PutLittleEndian(&tiff, entry[3], 4);
  }
  PutLittleEndian(&tiff, 0, 4);
  for (std::uint32_t i = 0; i < strips; ++i) PutLittleEndian(&tiff, dataAt, 4);
  for (std::uint32_t i = 0; i < strips; ++i) PutLittleEndian(&tiff, zlib.size(), 4);
  tiff.append(zlib.constData(), zlib.size());
  return tiff;
}

// `image` as a GIF of grey levels (256 greys), LZW coded without compression: a clear code before
// every 250 pixel codes keeps every code 9 bits wide.
inline std::string GreyGif(const QImage& image) {
  const int width = image.width(), height = image.height();
  std::string gif = "GIF89a";
  PutLittleEndian(&gif, width, 2);
  PutLittleEndian(&gif, height, 2);
  gif += "\xf7";  // a global colour table of 256 entries
  gif += std::string("\0\0", 2);
  for (int level = 0; level < 256; ++level) gif += std::string(3, static_cast<char>(level));
  gif += ",";
  PutLittleEndian(&gif, 0, 4);
  PutLittleEndian(&gif, width, 2);
  PutLittleEndian(&gif, height, 2);
  gif += '\0';
  gif += '\x08';  // LZW minimum code size

  constexpr std::uint32_t kClear = 256, kEnd = 257;
  std::string codes;
  std::uint32_t bits = 0, pending = 0;
  auto put = [&](std::uint32_t code) {
    pending |= code << bits;
    for (bits += 9; bits >= 8; bits -= 8, pending >>= 8) codes.push_back(char(pending & 0xff));
  };
  int sinceClear = 250;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, ++sinceClear) {
      if (sinceClear == 250) {
        put(kClear);
        sinceClear = 0;
      }
      put(static_cast<std::uint32_t>(qGray(image.pixel(x, y))));
    }
  }
  put(kEnd);
  if (bits > 0) codes.push_back(char(pending & 0xff));
  for (std::size_t at = 0; at < codes.size(); at += 255) {
    const std::string block = codes.substr(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  gif += '\0';
  gif += ';';
  return gif;
}

// `image` in Qt's `format` ("png", "jpg", "bmp", "tiff").
inline std::string Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// The first `fraction` of `bytes`.
inline std::string CutShort(const std::string& bytes, double fraction) {
  return bytes.substr(0, static_cast<std::size_t>(bytes.size() * fraction));
}

}  // namespace skyloom::testing
