// Best quality's budget and culling: the fewer of the two counts, and the faces dropped are those
// whose loss the render misses least, checked against renders with each face left out.
#include "quality/best_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "quality/color_fit.h"
#include "render/mesh_render.h"

namespace skyloom {
namespace {

// The top-left 41 x 31 pixels as four triangles around an inner vertex:
//
//   0 ----------- 1
//   | \    top  / |
//   |   \     /   |
//   | left  4  right
//   |   /     \   |
//   | /  bottom \ |
//   3 ----------- 2
PlainMesh Fan() {
  PlainMesh mesh;
  for (const auto& [x, y] : {std::pair{0, 0}, {40, 0}, {40, 30}, {0, 30}, {20, 15}})
    mesh.vertices.push_back({x, y});
  for (const PlainFace face : {PlainFace{{0, 4, 1}}, {{1, 4, 2}}, {{2, 4, 3}}, {{3, 4, 0}}})
    mesh.faces.push_back(face);
  return mesh;
}

// Each quarter of the fan's rectangle in its own grey (by the nearest side), black elsewhere.
RgbImage Quarters(int top, int right, int bottom, int left) {
  RgbImage picture;
  for (int y = 0; y <= 30; ++y) {
    for (int x = 0; x <= 40; ++x) {
      const double toTop = y / 15.0, toBottom = (30 - y) / 15.0;
      const double toLeft = x / 20.0, toRight = (40 - x) / 20.0;
      const double nearest = std::min({toTop, toBottom, toLeft, toRight});
      const int grey = nearest == toTop      ? top
                       : nearest == toRight  ? right
                       : nearest == toBottom ? bottom
                                             : left;
      std::fill_n(picture.Pixel(x, y), 3, static_cast<std::uint8_t>(grey));
    }
  }
  return picture;
}

double SquaredError(const PlainMesh& mesh, const RgbImage& picture) {
  RgbImage render;
  RenderMesh(mesh, &render);
  double sum = 0;
  for (std::size_t i = 0; i < render.rgb.size(); ++i) {
    const double d = static_cast<double>(render.rgb[i]) - picture.rgb[i];
    sum += d * d;
  }
  return sum;
}

TEST(BestFaceBudget, IsTheFewerOfWhatThePlainColouringKeepsAndTheStandardCount) {
  // Only vertex 1 (top right) lies on a lit point: the plain colouring keeps its two faces.
  RgbImage picture;
  std::fill_n(picture.Pixel(40, 0), 3, std::uint8_t{90});
  EXPECT_EQ(BestFaceBudget(picture, Fan(), {5, 3}), 2u);
  EXPECT_EQ(BestFaceBudget(picture, Fan(), {5, 1}), 1u);
}

// A standard mesh that came out exact with fewer vertices than Best's (its grey map flat where the
// colours differ) would cut Best's mesh below what its own vertices need: it bounds nothing then.
TEST(BestFaceBudget, AStandardMeshOfFewerVerticesBoundsNothing) {
  RgbImage picture;
  for (int y = 0; y <= 30; ++y)
    for (int x = 0; x <= 40; ++x) picture.Pixel(x, y)[x < 20 ? 0 : 2] = 255;  // red | blue
  EXPECT_EQ(BestFaceBudget(picture, Fan(), {4, 2}), 4u);
  EXPECT_EQ(BestFaceBudget(picture, Fan(), {5, 2}), 2u);
}

// Which faces of the fan DropCheapestFaces keeps for given costs and budget: every face of
// negative cost goes, then the cheapest, of equal costs the first, while over the budget; a face
// whose loss costs exactly nothing stays while the budget has room.
TEST(DropCheapestFaces, DropsNegativeCostsThenTheCheapestDownToTheBudget) {
  const struct {
    std::vector<double> costs;
    std::size_t budget;
    std::vector<std::size_t> kept;  // faces of the fan, in order
  } cases[] = {
      {{0, 5, 0, 7}, 4, {0, 1, 2, 3}}, {{0, 5, -1, 7}, 4, {0, 1, 3}}, {{0, 5, -1, 7}, 3, {0, 1, 3}},
      {{0, 5, -1, 7}, 2, {1, 3}},      {{3, 5, 3, 7}, 2, {1, 3}},     {{3, 5, 3, 7}, 3, {1, 2, 3}},
      {{-0.5, -2, 1, 1}, 0, {}},
  };
  for (const auto& c : cases) {
    PlainMesh mesh = Fan();
    DropCheapestFaces(c.costs, c.budget, &mesh);
    const PlainMesh fan = Fan();
    std::vector<std::size_t> kept;
    for (std::size_t f = 0; f < 4; ++f) {
      const PlainFace& face = fan.faces[f];
      if (std::find(mesh.faces.begin(), mesh.faces.end(), face) != mesh.faces.end())
        kept.push_back(f);
    }
    EXPECT_EQ(mesh.faces.size(), kept.size());
    EXPECT_EQ(kept, c.kept) << ::testing::PrintToString(c.costs) << " budget " << c.budget;
  }
}

TEST(ShapeFitAndCull, DropsTheFacesWhoseLossTheRenderMissesLeast) {
  const RgbImage picture = Quarters(200, 120, 60, 160);
  PlainMesh all = Fan();
  ShapeFitAndCull(picture, 4, &all);
  ASSERT_EQ(all.faces.size(), 4u);

  // The reference: the render's squared error with each face left out, in increasing order.
  const double whole = SquaredError(all, picture);
  std::vector<double> cost(4);
  for (std::size_t f = 0; f < 4; ++f) {
    PlainMesh without = all;
    without.faces.erase(without.faces.begin() + static_cast<std::ptrdiff_t>(f));
    cost[f] = SquaredError(without, picture) - whole;
  }
  std::vector<std::size_t> cheapest(4);
  std::iota(cheapest.begin(), cheapest.end(), std::size_t{0});
  std::sort(cheapest.begin(), cheapest.end(), [&](auto a, auto b) { return cost[a] < cost[b]; });

  for (std::size_t budget : {3u, 2u, 1u, 0u}) {
    SCOPED_TRACE(budget);
    PlainMesh kept = Fan();
    ShapeFitAndCull(picture, budget, &kept);
    EXPECT_EQ(kept.vertices, all.vertices);
    ASSERT_EQ(kept.faces.size(), budget);
    for (std::size_t k = 0; k < 4; ++k) {
      const PlainFace& face = all.faces[cheapest[k]];
      const bool stays = std::find(kept.faces.begin(), kept.faces.end(), face) != kept.faces.end();
      EXPECT_EQ(stays, k >= 4 - budget) << "face " << cheapest[k];
    }
  }
}

TEST(ShapeFitAndCull, DropsFacesWhoseFittedCornersAreAllBlackWhateverTheBudget) {
  // Three columns of two triangles over a picture that fades linearly from x = 0 to black at
  // x = 20: the fit is exact, every corner from x = 20 on is black, and the two right columns go
  // with room in the budget to spare.
  //
  //   0 --- 1 --- 2 --- 3
  //   |  /  |  /  |  /  |
  //   4 --- 5 --- 6 --- 7
  PlainMesh mesh;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column) mesh.vertices.push_back({20 * column, 30 * row});
  for (int c = 0; c < 3; ++c) {
    mesh.faces.push_back({{c, c + 4, c + 1}});
    mesh.faces.push_back({{c + 1, c + 4, c + 5}});
  }
  RgbImage picture;
  for (int y = 0; y <= 30; ++y)
    for (int x = 0; x < 20; ++x)
      std::fill_n(picture.Pixel(x, y), 3, static_cast<std::uint8_t>(10 * (20 - x)));
  ShapeFitAndCull(picture, 6, &mesh);
  EXPECT_EQ(mesh.faces, (std::vector<PlainFace>{{{0, 4, 1}}, {{1, 4, 5}}}));
}

TEST(ShapeFitAndCull, DropsAFaceRenderedFurtherFromThePictureThanBlackWhateverTheBudget) {
  // The left quarter is black, but its face blends in the lit centre vertex: without the face
  // the render comes closer to the picture.
  const RgbImage picture = Quarters(200, 200, 200, 0);
  PlainMesh fitted = Fan();
  FitVertexColors(picture, &fitted);
  PlainMesh withoutLeft = fitted;
  withoutLeft.faces.pop_back();
  ASSERT_LT(SquaredError(withoutLeft, picture), SquaredError(fitted, picture));

  PlainMesh mesh = Fan();
  ShapeFitAndCull(picture, 4, &mesh);
  EXPECT_EQ(mesh, withoutLeft);
}

}  // namespace
}  // namespace skyloom
