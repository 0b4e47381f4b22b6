// The vertex budget curve: the figures Generate BTG gives at the same targets, progress to the
// end, and a prompt stop when cancelled.
#include "quality/vertex_budget_curve.h"

#include <gtest/gtest.h>

#include "render/image_error.h"
#include "render/mesh_render.h"
#include "tests/quality/quality_test_support.h"

namespace skyloom {
namespace {

using testing::BuiltInPicture;
using testing::RealPipeline;

// Renders the mesh and measures it against the picture, so a mesh is judged by the same figures
// the curve reports: vertex count, face count and PSNR.
BudgetFigures FiguresOf(const PlainMesh& mesh, const RgbImage& picture) {
  RgbImage render;
  RenderMesh(mesh, &render);
  return {mesh.vertices.size(), mesh.faces.size(), MeasureError(render, picture).psnr};
}

// PSNR is compared exactly, not within a tolerance, so the curve must produce the very meshes that
// Generate BTG does, down to every rendered byte.
void ExpectSameFigures(const BudgetFigures& actual, const BudgetFigures& expected) {
  EXPECT_EQ(actual.vertices, expected.vertices);
  EXPECT_EQ(actual.polygons, expected.polygons);
  EXPECT_EQ(actual.psnr, expected.psnr);
}

// Each target is run through the real pipeline twice, once per quality, and both results are
// measured against the same sampled picture that the curve was given.
TEST(VertexBudgetCurve, GivesWhatGenerateBtgGivesAtEachTarget) {
  const PreviewRaster raster = BuiltInPicture("poor.png");
  const RgbImage picture = SampleGridPicture(raster);
  const std::vector<std::int64_t> targets = {300, 1200};
  const BudgetCurve curve = VertexBudgetCurve(picture, targets);
  ASSERT_FALSE(curve.cancelled);
  ASSERT_EQ(curve.points.size(), targets.size());

  RealPipeline pipeline;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i]);
    const BudgetPoint& point = curve.points[i];
    EXPECT_EQ(point.target, targets[i]);
    ExpectSameFigures(
        point.standard,
        FiguresOf(pipeline.Generate(raster, targets[i], MeshQuality::kStandard), picture));
    ExpectSameFigures(
        point.best, FiguresOf(pipeline.Generate(raster, targets[i], MeshQuality::kBest), picture));
    // Best quality must draw strictly closer than standard at the same vertex count, while using
    // no more faces.
    EXPECT_GT(point.best.psnr, point.standard.psnr);
    EXPECT_LE(point.best.polygons, point.standard.polygons);
  }
}

TEST(VertexBudgetCurve, ReportsEveryStepAndEveryPointInOrder) {
  const RgbImage picture = SampleGridPicture(BuiltInPicture("default.png"));
  std::vector<std::pair<int, int>> steps;
  std::vector<std::int64_t> reported;
  const BudgetCurve curve = VertexBudgetCurve(
      picture, {50, 100, 200},
      {.progress = [&](int done, int total) { steps.emplace_back(done, total); },
       .pointDone = [&](const BudgetPoint& point) { reported.push_back(point.target); }});
  // Three targets times two qualities make six steps; progress is reported once before any work (0
  // of 6) and once after each step, so there are seven calls.
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{
                       {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
  EXPECT_EQ(reported, (std::vector<std::int64_t>{50, 100, 200}));
  ASSERT_EQ(curve.points.size(), 3u);
  EXPECT_EQ(curve.points[2].standard.vertices, 200u);
  EXPECT_EQ(curve.points[2].best.vertices, 200u);
}

TEST(VertexBudgetCurve, StopsWhenCancelled) {
  const RgbImage picture = SampleGridPicture(BuiltInPicture("default.png"));

  // After the first point: that point only.
  bool stop = false;
  // pointDone raises the flag after the first point, so the check before the second point stops
  // the run with exactly one point kept.
  BudgetCurve curve = VertexBudgetCurve(
      picture, {50, 100, 200},
      {.cancelled = [&] { return stop; }, .pointDone = [&](const BudgetPoint&) { stop = true; }});
  EXPECT_TRUE(curve.cancelled);
  EXPECT_EQ(curve.points.size(), 1u);

  // In the middle of meshing a large target: the third ask ends the work there.
  int asks = 0;
  // A count of exactly three asks shows that the work stops at the first true answer; no point is
  // finished, so none is kept.
  curve = VertexBudgetCurve(picture, {30000}, {.cancelled = [&] { return ++asks == 3; }});
  EXPECT_TRUE(curve.cancelled);
  EXPECT_TRUE(curve.points.empty());
  EXPECT_EQ(asks, 3);
}

}  // namespace
}  // namespace skyloom
