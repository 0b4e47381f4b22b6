// The meshes the Game View benchmarks draw: a full-size mesh of 30000 vertices over the whole grid.
#pragma once

#include <random>

#include "mesh/plain_mesh.h"

namespace skyloom {

// 200 x 150 vertices over the grid (cells of 3 or 4 units, each cut along a random diagonal:
// 59302 faces of both windings), colours a ramp with noise: the counts of the largest mesh
// Skyloom makes, reaching the seam and both poles.
inline PlainMesh FullSizeMesh() {
  constexpr int kColumns = 200, kRows = 150;
  std::mt19937 random(1);
  std::uniform_int_distribution noise(0, 40);
  PlainMesh mesh;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int x = c * 639 / (kColumns - 1), y = r * 479 / (kRows - 1);
      mesh.vertices.push_back({x, y, x * 215 / 639 + noise(random), y * 215 / 479 + noise(random),
                               128 + noise(random)});
    }
  }
  for (int r = 0; r + 1 < kRows; ++r) {
    for (int c = 0; c + 1 < kColumns; ++c) {
      const int a = r * kColumns + c, b = a + 1, d = a + kColumns, e = d + 1;
      if (random() % 2 == 0) {
        mesh.faces.push_back({{a, d, b}});
        mesh.faces.push_back({{b, d, e}});
      } else {
        mesh.faces.push_back({{a, e, b}});
        mesh.faces.push_back({{a, d, e}});
      }
    }
  }
  return mesh;
}

}  // namespace skyloom
