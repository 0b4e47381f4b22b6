// Little-endian encoding of the BTG records, independent of the host's byte order.
#include "btg/btg_records.h"

#include <bit>
#include <cstring>

namespace skyloom {
namespace {

void PutWord(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutInt32(std::uint8_t* out, std::int32_t value) {
  PutWord(out, static_cast<std::uint32_t>(value));
}

void PutFloat32(std::uint8_t* out, float value) {
  PutWord(out, std::bit_cast<std::uint32_t>(value));
}

void PutFloat64(std::uint8_t* out, double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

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

void BtgPolygon::Encode(std::uint8_t* out) const {
  std::memset(out, 0, kBtgPolygonSize);
  PutInt32(out + 0, corner0);
  PutInt32(out + 4, corner1);
  PutInt32(out + 8, corner2);
}

void BtgTrailer::Encode(std::uint8_t* out) const {
  std::memset(out, 0, kBtgTrailerSize);
  PutFloat64(out + 8, trailerDouble8);
  PutFloat64(out + 16, trailerDouble16);
  for (int i = 0; i < 8; ++i) PutInt32(out + 24 + 4 * i, trailerWords[i]);
}

}  // namespace skyloom
