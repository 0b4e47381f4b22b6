// The vertex budget curve: the standard meshes nested in one run, Best's meshed per target.
#include "quality/vertex_budget_curve.h"

#include "quality/best_mesh.h"
#include "quality/grid_mesher.h"
#include "quality/standard_mesh.h"
#include "render/image_error.h"
#include "render/mesh_render.h"

namespace skyloom {
namespace {

BudgetFigures FiguresOf(const RgbImage& picture, const PlainMesh& mesh) {
  RgbImage render;
  RenderMesh(mesh, &render);
  return {mesh.vertices.size(), mesh.faces.size(), MeasureError(render, picture).psnr};
}

// Best quality's mesh at `target`: terra's colour meshing and flips, then the shaping, the fit and
// the cull.
// `standard` is the standard pipeline's mesh at the same target, whose polygons bound Best's.
bool BestMesh(const RgbImage& picture, const HeightMap& colorMap, std::int64_t target,
              const PlainMesh& standard, const CancelCheck& cancelled, PlainMesh* best) {
  Mesher mesher(colorMap);
  if (!InsertUpTo(mesher, target, cancelled)) return false;
  mesher.FlipToLowerError(kColorFlipPasses);
  *best = PlainMeshOf(colorMap, mesher);
  // A mesh that came out exact before the target has fewer vertices: the standard pipeline is
  // then measured at that count.
  const StandardCount measured =
      best->vertices.size() == standard.vertices.size()
          ? CountOf(standard)
          : CountOf(StandardMesh(picture, static_cast<std::int64_t>(best->vertices.size())));
  ShapeFitAndCull(picture, BestFaceBudget(picture, *best, measured), best);
  return true;
}

}  // namespace

BudgetCurve VertexBudgetCurve(const RgbImage& picture, const std::vector<std::int64_t>& targets,
                              const BudgetCurveCallbacks& callbacks) {
  const auto stop = [&] { return callbacks.cancelled && callbacks.cancelled(); };
  const int total = 2 * static_cast<int>(targets.size());
  int done = 0;
  const auto stepDone = [&] {
    if (callbacks.progress) callbacks.progress(done, total);
  };
  stepDone();

  BudgetCurve curve;
  const HeightMap greyMap = GreyMapOf(picture);
  const HeightMap colorMap = ColorMapOf(picture);
  Mesher grey(greyMap);
  for (const std::int64_t target : targets) {
    BudgetPoint point;
    point.target = target;

    // Standard: the same mesher, taken on to this target.
    if (stop() || !InsertUpTo(grey, target, callbacks.cancelled)) break;
    const PlainMesh standard = StandardMeshOf(picture, greyMap, grey);
    point.standard = FiguresOf(picture, standard);
    ++done;
    stepDone();

    // Best: meshed afresh, since its flips end the insertion.
    PlainMesh best;
    if (stop() || !BestMesh(picture, colorMap, target, standard, callbacks.cancelled, &best)) break;
    point.best = FiguresOf(picture, best);
    ++done;
    stepDone();

    curve.points.push_back(point);
    if (callbacks.pointDone) callbacks.pointDone(point);
  }
  curve.cancelled = curve.points.size() < targets.size();
  return curve;
}

}  // namespace skyloom
