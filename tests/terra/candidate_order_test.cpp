// The order in which the mesher takes triangles: larger errors first, then smaller grid indices,
// and exact where two different errors round to the same double.
#include "terra/candidate_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace skyloom {
namespace {

struct OrderCase {
  const char* name;
  ExactError first;
  std::int32_t firstPoint;
  ExactError second;
  std::int32_t secondPoint;
};

TEST(CandidateOrderTest, LargerErrorsThenSmallerIndicesComeFirst) {
  const OrderCase cases[] = {
      {"larger error", {7, 2}, 900, {3, 1}, 5},
      {"larger error, both small", {2, 1000001}, 4, {1, 1000000}, 3},
      {"equal fractions, smaller index", {3, 2}, 17, {6, 4}, 18},
      {"equal fractions, index above 2^16", {5, 1}, 70000, {5, 1}, 70001},
  };
  const CandidateOrder order;
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CandidateEntry first(c.first, c.firstPoint, 0), second(c.second, c.secondPoint, 1);
    EXPECT_TRUE(order(first, second));
    EXPECT_FALSE(order(second, first));
    EXPECT_EQ(first.point(), c.firstPoint);
    EXPECT_EQ(second.item(), 1);
  }
}

TEST(CandidateOrderTest, FractionsThatRoundAlikeAreToldApartExactly) {
  // 16106261517727 / (2^28 - 1) exceeds 16106261397726 / (2^28 - 3) by 1 / ((2^28 - 1) * (2^28 -
  // 3)), far below the spacing of doubles near 60000.5: both round to the same double.
  const std::vector<ExactError> exact = {{16106261517727, 268435455}, {16106261397726, 268435453}};
  const CandidateEntry larger(exact[0], 500, 0), smaller(exact[1], 100, 1);
  ASSERT_EQ(larger.errorValue(), smaller.errorValue());
  // Taken as equal, the smaller index would come first; told apart, the larger error does.
  EXPECT_TRUE(CandidateOrder{}(smaller, larger));
  const CandidateOrder exactOrder{&exact};
  EXPECT_TRUE(exactOrder(larger, smaller));
  EXPECT_FALSE(exactOrder(smaller, larger));
}

TEST(CandidateOrderTest, DoublesMayTieOnlyOnLargeDeepMaps) {
  const auto map = [](int width, int height, int maxValue) {
    HeightMap result;
    result.width = width;
    result.height = height;
    result.maxValue = maxValue;
    return result;
  };
  EXPECT_FALSE(DoublesMayTie(map(640, 480, 255)));
  EXPECT_FALSE(DoublesMayTie(map(300, 200, 65535)));
  EXPECT_TRUE(DoublesMayTie(map(640, 480, 65535)));
  EXPECT_TRUE(DoublesMayTie(map(16384, 16384, 1)));
}

}  // namespace
}  // namespace skyloom
