// Where a triangle's side crosses each row, walked from row to row without a division per row:
// shared by the grey and the colour candidate searches.
#pragma once

#include <cstdint>

namespace skyloom {

// floor(n / d), whatever the signs.
inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

// The column where one side's edge function, bias taken off, crosses 0, row after row, without a
// division per row. For a > 0 it is the first column with a * x >= need(y) = -b * y - c, that is
// ceil(need / a); for a < 0 the last, floor(need / a). With magnitude m = |a| and the numerator
// n(y) = need(y) * sign(a), the column is the floor or ceiling of n / m, and n grows by the same
// amount, m * whole + part (0 <= part < m), every row; the remainder carries the fraction.
class ColumnWalk {
 public:
  ColumnWalk(std::int64_t a, std::int64_t b, std::int64_t c, std::int32_t y)
      : ceiling_(a > 0), magnitude_(a > 0 ? a : -a) {
    const std::int64_t sign = a > 0 ? 1 : -1;
    const std::int64_t numerator = (-b * y - c) * sign;
    const std::int64_t growth = -b * sign;
    whole_ = FloorDiv(growth, magnitude_);
    part_ = growth - whole_ * magnitude_;
    // Keep column_ = floor(n / m) and remainder_ = n - m * column_ in 0..m-1.
    column_ = FloorDiv(numerator, magnitude_);
    remainder_ = numerator - column_ * magnitude_;
  }

  // The crossing column of the current row.
  std::int64_t column() const { return ceiling_ && remainder_ != 0 ? column_ + 1 : column_; }

  void Step() {
    remainder_ += part_;
    const bool carry = remainder_ >= magnitude_;
    remainder_ -= carry ? magnitude_ : 0;
    column_ += whole_ + carry;
  }

  // The same walk from the current row, two rows a step.
  ColumnWalk EveryOtherRow() const {
    ColumnWalk walk = *this;
    walk.part_ = 2 * part_;
    walk.whole_ = 2 * whole_;
    if (walk.part_ >= magnitude_) {
      walk.part_ -= magnitude_;
      ++walk.whole_;
    }
    return walk;
  }

 private:
  bool ceiling_;
  std::int64_t magnitude_;
  std::int64_t whole_ = 0, part_ = 0;
  std::int64_t column_ = 0, remainder_ = 0;
};

}  // namespace skyloom
