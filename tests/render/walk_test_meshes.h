// Meshes that put a triangle walk to the test, shared by the tests of the walk, the renderer and
// the colour fit: random triangulations of the whole grid, overlapping, degenerate and off-grid
// triangles, both windings, and triangles on and around the last column and row.
#pragma once

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mesh/plain_mesh.h"

namespace skyloom::testing {

struct NamedMesh {
  std::string name;
  PlainMesh mesh;
};

// A triangulation of the rectangle from (0, 0) to (right, bottom): columns x rows cells whose inner
// points move at random by up to `jitter`, each cell cut along a random diagonal, and a random
// half of the faces wound the other way.
inline PlainMesh JitteredTriangulation(std::mt19937& random, int columns, int rows, int right,
                                       int bottom, int jitter) {
  PlainMesh mesh;
  std::uniform_int_distribution shift(-jitter, jitter), channel(0, 255);
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      int x = c * right / columns, y = r * bottom / rows;
      if (c > 0 && c < columns) x += shift(random);
      if (r > 0 && r < rows) y += shift(random);
      mesh.vertices.push_back({x, y, channel(random), channel(random), channel(random)});
    }
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
      PlainFace faces[2] = {{{a, b, e}}, {{a, e, d}}};
      if (random() % 2 == 0) faces[0] = {{a, b, d}}, faces[1] = {{b, e, d}};
      for (PlainFace& face : faces) {
        if (random() % 2 == 0) std::swap(face.corners[1], face.corners[2]);
        mesh.faces.push_back(face);
      }
    }
  }
  return mesh;
}

// `count` random triangles with corners in [xLow, xHigh] x [yLow, yHigh]: overlapping, a few
// without area (a repeated corner) and a few naming a vertex that does not exist; colours partly
// outside 0..255.
inline PlainMesh RandomTriangles(std::mt19937& random, int count, int xLow, int xHigh, int yLow,
                                 int yHigh) {
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution(low, high)(random);
  };
  PlainMesh mesh;
  const int vertices = count + 2;
  for (int k = 0; k < vertices; ++k) {
    mesh.vertices.push_back({uniform(xLow, xHigh), uniform(yLow, yHigh), uniform(-20, 275),
                             uniform(0, 255), uniform(0, 255)});
  }
  for (int j = 0; j < count; ++j) {
    PlainFace face{{uniform(0, vertices - 1), uniform(0, vertices - 1), uniform(0, vertices - 1)}};
    if (j % 11 == 10) face.corners[uniform(0, 2)] = uniform(0, 1) == 0 ? -1 : vertices;
    if (j % 13 == 12) face.corners[2] = face.corners[0];
    mesh.faces.push_back(face);
  }
  return mesh;
}

// Hand-picked triangles (each listed in both windings): horizontal and vertical edges on the
// grid's first and last rows and columns, slivers one pixel wide, a triangle over the whole grid,
// corners on one line, and corners beyond the renderer's coordinate limit.
inline PlainMesh EdgeCaseTriangles() {
  const int corners[][6] = {
      {639, 0, 639, 100, 600, 50},    {0, 479, 100, 479, 50, 400},
      {600, 479, 639, 479, 639, 440}, {639, 479, 639, 300, 500, 479},
      {0, 0, 639, 0, 0, 479},         {639, 0, 639, 479, 0, 479},
      {638, 10, 639, 10, 639, 400},   {638, 10, 639, 400, 638, 400},
      {10, 478, 400, 478, 400, 479},  {0, 0, 639, 479, 320, 0},
      {-50, -50, 700, 240, -50, 530}, {639, 200, 700, 100, 700, 300},
      {600, 470, 700, 479, 650, 520}, {5, 5, 6, 300, 7, 5},
      {0, 0, 639, 1, 0, 2},           {100, 100, 200, 200, 300, 300},
      {10, 10, 1100, 20, 30, 40},     {-1030, 5, 20, 30, 40, 400},
      {0, 240, 639, 239, 639, 241},   {320, 0, 321, 479, 319, 479},
  };
  PlainMesh mesh;
  std::int32_t shade = 0;
  for (const auto& t : corners) {
    const auto first = static_cast<std::int32_t>(mesh.vertices.size());
    for (int i = 0; i < 3; ++i) {
      shade = (shade + 77) % 256;
      mesh.vertices.push_back({t[2 * i], t[2 * i + 1], shade, 255 - shade, (shade * 3) % 256});
    }
    mesh.faces.push_back({{first, first + 1, first + 2}});
    mesh.faces.push_back({{first, first + 2, first + 1}});
  }
  return mesh;
}

inline std::vector<NamedMesh> WalkTestMeshes() {
  std::mt19937 random(16);
  std::vector<NamedMesh> meshes;
  meshes.push_back({"coarse triangulation", JitteredTriangulation(random, 7, 5, 639, 479, 20)});
  meshes.push_back({"dense triangulation", JitteredTriangulation(random, 60, 45, 639, 479, 4)});
  meshes.push_back({"triangulation short of the last column and row",
                    JitteredTriangulation(random, 9, 6, 600, 400, 15)});
  meshes.push_back(
      {"overlapping, partly off the grid", RandomTriangles(random, 40, -60, 700, -60, 540)});
  meshes.push_back(
      {"small, around the last column and row", RandomTriangles(random, 60, 625, 645, 465, 485)});
  meshes.push_back(
      {"small, around the first column and row", RandomTriangles(random, 60, -5, 12, -5, 12)});
  meshes.push_back({"hand-picked", EdgeCaseTriangles()});
  return meshes;
}

}  // namespace skyloom::testing
