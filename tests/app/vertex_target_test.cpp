// The Vertex Target box's number reader: blanks, radix prefixes, signs, exponents, stops, overflow.
#include "app/vertex_target.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace skyloom {
namespace {

struct Case {
  const char* text;
  double expected;
};

class VertexTargetTest : public ::testing::TestWithParam<Case> {};

TEST_P(VertexTargetTest, ReadsTheNumberAtTheStart) {
  const Case& c = GetParam();
  EXPECT_DOUBLE_EQ(ReadVertexTarget(c.text), c.expected) << "text: \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    BoxTexts, VertexTargetTest,
    ::testing::Values(
        // The texts a person types most.
        Case{"1000", 1000}, Case{"", 0}, Case{"abc", 0}, Case{"12abc", 12}, Case{"1 500", 1500},
        Case{"1,500", 1}, Case{"2.5e3", 2500}, Case{"1D2", 100}, Case{"-40", -40}, Case{".5", 0.5},
        Case{"3.7.1", 3.7},
        // Blanks, tabs and line feeds vanish wherever they are; other characters stop the reading.
        Case{" \t1\n2 ", 12}, Case{"- 4 0", -40}, Case{"1\r2", 1},
        // Signs, points and exponents.
        Case{"+7", 7}, Case{"-", 0}, Case{".", 0}, Case{"-.25", -0.25}, Case{"5.", 5},
        Case{"007", 7}, Case{"-0", 0}, Case{"2E-1", 0.2}, Case{"2e+2", 200}, Case{"2d", 2},
        Case{"2e", 2}, Case{"2e+", 2}, Case{"1e2e3", 100}, Case{"1d2.5", 100}, Case{"e5", 0},
        Case{"+-1", 0}, Case{"1.5E2x", 150},
        // Hexadecimal and octal: 16-bit signed when the value fits in 16 bits, else 32-bit signed.
        Case{"&H400", 1024}, Case{"&HFFFF", -1}, Case{"&h7fff", 32767}, Case{"&H8000", -32768},
        Case{"&H10000", 65536}, Case{"&HFFFFFFFF", -1}, Case{"&H80000000", -2147483648.0},
        Case{"&H0000FFFF", -1}, Case{"&O17", 15}, Case{"&o177777", -1}, Case{"&O18", 1},
        Case{"&H", 0}, Case{"&HG", 0}, Case{"& H10", 16}, Case{"&X10", 0}, Case{"-&H10", 0},
        // A digit that would leave the range of its type ends the reading.
        Case{"&H100000000", 268435456}, Case{"&HFFFFFFFFF", -1}));

TEST(VertexTargetOverflowTest, ExponentDigitBeyondADoubleEndsTheReading) {
  EXPECT_DOUBLE_EQ(ReadVertexTarget("1e400"), 1e40);
  EXPECT_DOUBLE_EQ(ReadVertexTarget("-1e400"), -1e40);
  EXPECT_DOUBLE_EQ(ReadVertexTarget("1.7e308"), 1.7e308);
  EXPECT_DOUBLE_EQ(ReadVertexTarget("1.8e308"), 1.8e30);
  EXPECT_DOUBLE_EQ(ReadVertexTarget("0.001e310"), 1e307);
}

TEST(VertexTargetOverflowTest, IntegerDigitBeyondADoubleEndsTheReading) {
  const std::string huge = "9" + std::string(400, '9') + "e5";
  const double value = ReadVertexTarget(huge);
  EXPECT_TRUE(std::isfinite(value));
  // 309 nines would already overflow, so the reading ends after 308 of them.
  EXPECT_DOUBLE_EQ(value, std::stod(std::string(308, '9')));
  EXPECT_DOUBLE_EQ(ReadVertexTarget("17976931348623157" + std::string(292, '0') + ".9"), DBL_MAX);
  EXPECT_DOUBLE_EQ(ReadVertexTarget("-1" + std::string(400, '0')), -1e308);
}

TEST(VertexTargetOverflowTest, TinyAndZeroMantissasGiveZeroOrTheirValue) {
  EXPECT_EQ(ReadVertexTarget("1e-400"), 0);
  EXPECT_EQ(ReadVertexTarget("0e99999999999999999999999"), 0);
  EXPECT_EQ(ReadVertexTarget("1e-99999999999999999999999"), 0);
  EXPECT_DOUBLE_EQ(ReadVertexTarget("0." + std::string(500, '0') + "1e600"), 1e99);
}

TEST(VertexTargetOverflowTest, LongTextsReadWhole) {
  // A pasted wall of digits must not stall the box: the reader is linear in the text.
  const std::string fraction = "1." + std::string(2000000, '5');
  EXPECT_DOUBLE_EQ(ReadVertexTarget(fraction), 1.5555555555555556);
  const std::string blanks = std::string(2000000, ' ') + "42";
  EXPECT_DOUBLE_EQ(ReadVertexTarget(blanks), 42);
}

}  // namespace
}  // namespace skyloom
