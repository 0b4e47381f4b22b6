// Reads the vertex target from the text of the Vertex Target box: the number at its start.
#include "app/vertex_target.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace skyloom {
namespace {

// A double holds at most 309 integer digits (its largest value is about 1.8e308).
constexpr std::size_t kMaxIntegerDigits = 309;
constexpr int kLargestDecimalExponent = 308;
// A decimal exponent below -1000000 makes any mantissa of this text underflow to zero, and any
// exponent leaves a zero mantissa zero; capping those exponents keeps the count from overflowing.
constexpr std::int64_t kExponentCap = 1000000;

bool IsIgnoredBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (!IsIgnoredBlank(c)) kept.push_back(c);
  }
  return kept;
}

// The value of `c` as a digit of `radix` (8 or 16), or -1.
int RadixDigit(char c, int radix) {
  int digit = -1;
  if (IsDigit(c)) digit = c - '0';
  if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  return digit < radix ? digit : -1;
}

// The digits after "&H" or "&O": up to 16 bits signed 16-bit, up to 32 bits signed 32-bit.
double ReadRadixNumber(std::string_view digits, int radix) {
  std::uint64_t value = 0;
  for (char c : digits) {
    const int digit = RadixDigit(c, radix);
    if (digit < 0) break;
    const std::uint64_t next =
        value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (next > 0xFFFFFFFFu) break;
    value = next;
  }
  if (value <= 0xFFFFu) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

// Converts a decimal text the C library way; out of range reads as infinity (overflow) or
// zero (underflow), told apart by the caller.
bool ConvertsWithoutOverflow(const std::string& decimal) {
  double value = 0;
  const auto result = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
  return result.ec != std::errc::result_out_of_range;
}

// The pieces of a decimal number as far as they were read.
struct DecimalParts {
  bool negative = false;
  std::string integerDigits;   // without leading zeros
  std::string fractionDigits;  // as typed
  bool exponentNegative = false;
  std::int64_t exponent = 0;

  std::string Text() const {
    std::string text = negative ? "-" : "";
    text += integerDigits.empty() ? "0" : integerDigits;
    text += "." + fractionDigits + "0";
    text += exponentNegative ? "e-" : "e";
    text += std::to_string(exponent);
    return text;
  }
  // The power of ten of the first significant digit; only meaningful for a non-zero mantissa.
  std::int64_t Magnitude() const {
    if (!integerDigits.empty()) return static_cast<std::int64_t>(integerDigits.size()) - 1;
    return -static_cast<std::int64_t>(fractionDigits.find_first_not_of('0')) - 1;
  }
  bool MantissaIsZero() const {
    return integerDigits.empty() && fractionDigits.find_first_not_of('0') == std::string::npos;
  }
};

double ReadDecimalNumber(std::string_view text) {
  DecimalParts parts;
  std::size_t pos = 0;
  bool sawDigit = false;

  // Sign.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    parts.negative = text[pos] == '-';
    ++pos;
  }

  // Integer digits: a digit that would take the number beyond a double ends the reading.
  bool stopped = false;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    sawDigit = true;
    if (parts.integerDigits.empty() && text[pos] == '0') continue;
    parts.integerDigits.push_back(text[pos]);
    const std::size_t count = parts.integerDigits.size();
    if (count > kMaxIntegerDigits ||
        (count == kMaxIntegerDigits && !ConvertsWithoutOverflow(parts.integerDigits))) {
      parts.integerDigits.pop_back();
      stopped = true;
      break;
    }
  }

  // Fraction digits. They cannot cause an overflow: the largest double rounds up to infinity only
  // from a whole number on, so a fraction never crosses that line.
  if (!stopped && pos < text.size() && text[pos] == '.') {
    for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos) {
      sawDigit = true;
      parts.fractionDigits.push_back(text[pos]);
    }
  }
  if (!sawDigit) return 0;

  // Exponent: "E" or "D", an optional sign, digits. A letter with no digit after it is no part of
  // the number.
  if (!stopped && pos < text.size() &&
      (text[pos] == 'E' || text[pos] == 'e' || text[pos] == 'D' || text[pos] == 'd')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      parts.exponentNegative = text[pos] == '-';
      ++pos;
    }
    const bool zero = parts.MantissaIsZero();
    const std::int64_t magnitude = zero ? 0 : parts.Magnitude();
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
      std::int64_t next = parts.exponent * 10 + (text[pos] - '0');
      if (zero || parts.exponentNegative) next = std::min(next, kExponentCap);
      if (!zero && !parts.exponentNegative && next != parts.exponent) {
        if (magnitude + next > kLargestDecimalExponent) break;
        if (magnitude + next == kLargestDecimalExponent) {
          DecimalParts trial = parts;
          trial.exponent = next;
          if (!ConvertsWithoutOverflow(trial.Text())) break;
        }
      }
      parts.exponent = next;
    }
  }

  // No overflow is left, so a value out of range has underflowed to zero.
  const std::string decimal = parts.Text();
  double value = 0;
  const auto result = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
  if (result.ec != std::errc() || value == 0) return 0;
  return value;
}

}  // namespace

double ReadVertexTarget(std::string_view text) {
  const std::string kept = WithoutBlanks(text);
  if (kept.size() >= 2 && kept[0] == '&') {
    if (kept[1] == 'H' || kept[1] == 'h')
      return ReadRadixNumber(std::string_view(kept).substr(2), 16);
    if (kept[1] == 'O' || kept[1] == 'o')
      return ReadRadixNumber(std::string_view(kept).substr(2), 8);
  }
  return ReadDecimalNumber(kept);
}

}  // namespace skyloom
