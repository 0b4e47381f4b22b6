// The fixed records of a BTG file and their little-endian encoding and decoding.
//
// File layout (V vertices, F polygons, E = 88 + 40 V + 16 F):
//
//   0        64        88               88+40V            E-4  E          E+52
//   | header | 24 zero | vertex records | polygon records |   trailer (56)  |
//                                                         ^ the trailer's first 4 (zero) bytes
//                                                           overlay the last polygon's word 12
//
// Total length 140 + 40 V + 16 F. Every field not listed below is zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace skyloom {

inline constexpr int kBtgHeaderSize = 64;
inline constexpr int kBtgHeaderGap = 24;
inline constexpr int kBtgVertexSize = 40;
inline constexpr int kBtgPolygonSize = 16;
inline constexpr int kBtgTrailerSize = 56;
// The trailer starts this many bytes before the end of the polygon block.
inline constexpr int kBtgTrailerOverlap = 4;

// The length of a file of `vertices` vertex and `polygons` polygon records: 140 + 40 V + 16 F.
inline constexpr std::size_t BtgFileSize(std::size_t vertices, std::size_t polygons) {
  return kBtgHeaderSize + kBtgHeaderGap + kBtgVertexSize * vertices + kBtgPolygonSize * polygons -
         kBtgTrailerOverlap + kBtgTrailerSize;
}

//  0 headerWord0 1536 | 4 vertexCount | 8 headerWord8 0 | 12 polygonCount | 16, 20 words 200 |
// 24 headerFloat24 0.5f | 28 headerWord28 640 | 32 headerWord32 480 | 36..47 zero |
// 48, 52, 56 words 0 | 60 headerWord60 255
struct BtgHeader {
  std::int32_t headerWord0 = 1536;
  std::int32_t vertexCount = 0;
  std::int32_t headerWord8 = 0;
  std::int32_t polygonCount = 0;
  std::int32_t headerWord16 = 200;
  std::int32_t headerWord20 = 200;
  float headerFloat24 = 0.5f;
  std::int32_t headerWord28 = 640;
  std::int32_t headerWord32 = 480;
  std::int32_t headerWord48 = 0;
  std::int32_t headerWord52 = 0;
  std::int32_t headerWord56 = 0;
  std::int32_t headerWord60 = 255;

  // Writes exactly kBtgHeaderSize bytes.
  void Encode(std::uint8_t* out) const;
  // Reads the fields from exactly kBtgHeaderSize bytes; the zero fields are not looked at.
  static BtgHeader Decode(const std::uint8_t* in);
};

//  0 x float64 | 8 y float64 | 16 red | 20 green | 24 blue | 28 vertexWord28 | 32 vertexWord32 |
// 36 zero
struct BtgVertex {
  double x = 0;
  double y = 0;
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
  std::int32_t vertexWord28 = 0;
  std::int32_t vertexWord32 = 0;

  // Writes exactly kBtgVertexSize bytes.
  void Encode(std::uint8_t* out) const;
  // Reads the fields from exactly kBtgVertexSize bytes; the zero fields are not looked at.
  static BtgVertex Decode(const std::uint8_t* in);
};

//  0 corner0 | 4 corner1 | 8 corner2 | 12 zero   (corners 0-based)
struct BtgPolygon {
  std::int32_t corner0 = 0;
  std::int32_t corner1 = 0;
  std::int32_t corner2 = 0;

  // Writes exactly kBtgPolygonSize bytes.
  void Encode(std::uint8_t* out) const;
  // Reads the fields from exactly kBtgPolygonSize bytes; the zero fields are not looked at.
  static BtgPolygon Decode(const std::uint8_t* in);
};

//  0..7 zero | 8 trailerDouble8 100.0 | 16 trailerDouble16 100.0 | 24..52 eight words 100
struct BtgTrailer {
  double trailerDouble8 = 100.0;
  double trailerDouble16 = 100.0;
  std::int32_t trailerWords[8] = {100, 100, 100, 100, 100, 100, 100, 100};  // offsets 24..52

  // Writes exactly kBtgTrailerSize bytes.
  void Encode(std::uint8_t* out) const;
  // Reads the fields from exactly kBtgTrailerSize bytes; the zero fields are not looked at.
  static BtgTrailer Decode(const std::uint8_t* in);
};

}  // namespace skyloom
