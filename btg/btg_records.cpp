// Little-endian encoding and decoding of the BTG records, independent of the host's byte order.
#include "btg/btg_records.h"

#include <bit>
#include <cstring>

namespace skyloom {
namespace {

// Stores the lowest byte first, using shifts on the value rather than memory, so the host's byte
// order does not matter. For example, 1536 (0x600) is written as 00 06 00 00.
void PutWord(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The cast keeps the two's-complement bits, so -1 is written as FF FF FF FF and GetInt32 turns
// those bytes back into -1.
void PutInt32(std::uint8_t* out, std::int32_t value) {
  PutWord(out, static_cast<std::uint32_t>(value));
}

// bit_cast carries the float's bit pattern unchanged, so -0.0f and NaN values come back from
// GetFloat32 exactly as they went in.
void PutFloat32(std::uint8_t* out, float value) {
  PutWord(out, std::bit_cast<std::uint32_t>(value));
}

// This is the same low-byte-first order over 64 bits. A -0.0 has only the sign bit set, so it is
// written as seven zero bytes followed by 0x80.
void PutFloat64(std::uint8_t* out, double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Works from the last byte down, shifting the partial value up each time, so byte 0 ends up
// lowest: 00 06 00 00 reads as 1536.
std::uint32_t GetWord(const std::uint8_t* in) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | in[i];
  return value;
}

std::int32_t GetInt32(const std::uint8_t* in) { return static_cast<std::int32_t>(GetWord(in)); }

float GetFloat32(const std::uint8_t* in) { return std::bit_cast<float>(GetWord(in)); }

double GetFloat64(const std::uint8_t* in) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | in[i];
  return std::bit_cast<double>(bits);
}

}  // namespace

// Zeroing all 64 bytes first is what makes bytes 36 to 47 zero, since no field covers them.
void BtgHeader::Encode(std::uint8_t* out) const {
  std::memset(out, 0, kBtgHeaderSize);
  PutInt32(out + 0, headerWord0);
  PutInt32(out + 4, vertexCount);
  PutInt32(out + 8, headerWord8);
  PutInt32(out + 12, polygonCount);
  PutInt32(out + 16, headerWord16);
  PutInt32(out + 20, headerWord20);
  PutFloat32(out + 24, headerFloat24);
  PutInt32(out + 28, headerWord28);
  PutInt32(out + 32, headerWord32);
  PutInt32(out + 48, headerWord48);
  PutInt32(out + 52, headerWord52);
  PutInt32(out + 56, headerWord56);
  PutInt32(out + 60, headerWord60);
}

// Only the listed offsets are read, so bytes 36 to 47 are ignored here. The reader checks those
// with its own zero test.
BtgHeader BtgHeader::Decode(const std::uint8_t* in) {
  BtgHeader header;
  header.headerWord0 = GetInt32(in + 0);
  header.vertexCount = GetInt32(in + 4);
  header.headerWord8 = GetInt32(in + 8);
  header.polygonCount = GetInt32(in + 12);
  header.headerWord16 = GetInt32(in + 16);
  header.headerWord20 = GetInt32(in + 20);
  header.headerFloat24 = GetFloat32(in + 24);
  header.headerWord28 = GetInt32(in + 28);
  header.headerWord32 = GetInt32(in + 32);
  header.headerWord48 = GetInt32(in + 48);
  header.headerWord52 = GetInt32(in + 52);
  header.headerWord56 = GetInt32(in + 56);
  header.headerWord60 = GetInt32(in + 60);
  return header;
}

// The memset leaves bytes 36 to 39 zero, since no field is written there.
void BtgVertex::Encode(std::uint8_t* out) const {
  std::memset(out, 0, kBtgVertexSize);
  PutFloat64(out + 0, x);
  PutFloat64(out + 8, y);
  PutInt32(out + 16, red);
  PutInt32(out + 20, green);
  PutInt32(out + 24, blue);
  PutInt32(out + 28, vertexWord28);
  PutInt32(out + 32, vertexWord32);
}

BtgVertex BtgVertex::Decode(const std::uint8_t* in) {
  BtgVertex vertex;
  vertex.x = GetFloat64(in + 0);
  vertex.y = GetFloat64(in + 8);
  vertex.red = GetInt32(in + 16);
  vertex.green = GetInt32(in + 20);
  vertex.blue = GetInt32(in + 24);
  vertex.vertexWord28 = GetInt32(in + 28);
  vertex.vertexWord32 = GetInt32(in + 32);
  return vertex;
}

// Bytes 12 to 15 stay zero from the memset. In a file, the last polygon's bytes 12 to 15 are also
// the trailer's first four bytes.
void BtgPolygon::Encode(std::uint8_t* out) const {
  std::memset(out, 0, kBtgPolygonSize);
  PutInt32(out + 0, corner0);
  PutInt32(out + 4, corner1);
  PutInt32(out + 8, corner2);
}

BtgPolygon BtgPolygon::Decode(const std::uint8_t* in) {
  BtgPolygon polygon;
  polygon.corner0 = GetInt32(in + 0);
  polygon.corner1 = GetInt32(in + 4);
  polygon.corner2 = GetInt32(in + 8);
  return polygon;
}

// The memset zeroes bytes 0 to 7. The eight words then fill offsets 24 to 55, the last 32 of the
// 56 bytes.
void BtgTrailer::Encode(std::uint8_t* out) const {
  std::memset(out, 0, kBtgTrailerSize);
  PutFloat64(out + 8, trailerDouble8);
  PutFloat64(out + 16, trailerDouble16);
  for (int i = 0; i < 8; ++i) PutInt32(out + 24 + 4 * i, trailerWords[i]);
}

BtgTrailer BtgTrailer::Decode(const std::uint8_t* in) {
  BtgTrailer trailer;
  trailer.trailerDouble8 = GetFloat64(in + 8);
  trailer.trailerDouble16 = GetFloat64(in + 16);
  for (int i = 0; i < 8; ++i) trailer.trailerWords[i] = GetInt32(in + 24 + 4 * i);
  return trailer;
}

}  // namespace skyloom
