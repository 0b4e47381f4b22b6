// The vertex budget curve: how close the render of the mesh comes to the picture (PSNR) at each
// vertex target, in the standard pipeline and in Best quality, worked out in memory exactly as
// Generate BTG would give it, so that a user can pick the smallest target that looks right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "mesh/rgb_image.h"

namespace skyloom {

// What one mode gives at one target.
struct BudgetFigures {
  std::size_t vertices = 0;
  std::size_t polygons = 0;
  double psnr = 0;  // of the render against the picture, in dB; infinite when identical
};

struct BudgetPoint {
  std::int64_t target = 0;
  BudgetFigures standard;
  BudgetFigures best;
};

struct BudgetCurveCallbacks {
  // Asked between steps and during the meshing; true stops the work.
  std::function<bool()> cancelled = {};
  // done of total steps (two per target, standard then Best): 0 first, then after each step.
  std::function<void(int done, int total)> progress = {};
  // Each target's figures once both modes are done, in the targets' order.
  std::function<void(const BudgetPoint&)> pointDone = {};
};

struct BudgetCurve {
  std::vector<BudgetPoint> points;  // one per target, unless cancelled
  bool cancelled = false;
};

// The figures of `picture` (the picture as the preview shows it, SampleGridPicture) at each of
// `targets`, whole-number vertex targets in increasing order, at least 4 each. Standard: one grey
// mesher taken from target to target (greedy insertion's mesh at a target is the start of its
// mesh at any larger one), each mesh coloured by the points under its vertices and culled. Best:
// a colour mesher per target with terra's flips, colours fitted and culled to BestFaceBudget.
// Touches no file and no program-wide table, so it can run on a worker thread while the window
// works. Cancelled: the points finished so far, cancelled set.
BudgetCurve VertexBudgetCurve(const RgbImage& picture, const std::vector<std::int64_t>& targets,
                              const BudgetCurveCallbacks& callbacks = {});

}  // namespace skyloom
