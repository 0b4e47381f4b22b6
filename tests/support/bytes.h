// Byte helpers for file fixtures: bytes written out as hex text, and little-endian words read back.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

namespace skyloom::testing {

// Bytes from hex text; everything but hex digits (blanks, |-separators) is ignored.
inline std::string Hex(const std::string& text) {
  std::string bytes, digits;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
    digits += c;
    if (digits.size() == 2) {
      bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  return bytes;
}

// The little-endian int32 at `offset`.
inline std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return static_cast<std::int32_t>(value);
}

}  // namespace skyloom::testing
