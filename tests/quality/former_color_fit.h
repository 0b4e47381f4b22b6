// The colour fit as it stood before it took its pixels from the triangle walk, kept unchanged as
// the reference that shows the walk changed no fitted colour. Included by one test file only.
#pragma once

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <algorithm>
#include <cmath>

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"

namespace skyloom::former {
namespace {

// The pull of each vertex towards the colour of its own pixel. A pixel near a vertex weighs up to
// 1 in that vertex's row, and every covered vertex has at least its own pixel there, so this moves
// a fitted colour by about a thousandth of a level at most while keeping the matrix positive.
constexpr double kPull = 1e-3;
// Where the solve stops: the residual at most this share of the right side's size.
constexpr double kTolerance = 1e-10;

struct GridVertex {
  std::int32_t x;
  std::int32_t y;
};

std::int64_t Turn(const GridVertex& a, const GridVertex& b, std::int64_t x, std::int64_t y) {
  return (std::int64_t{b.x} - a.x) * (y - a.y) - (std::int64_t{b.y} - a.y) * (x - a.x);
}

// Adds each triangle's share of the normal equations: for every pixel it covers (and no earlier
// triangle took) with barycentric weights w, w w^T to the matrix and w * colour to the right side.
void AddCoveredPixels(const RgbImage& picture, const std::vector<GridVertex>& vertices,
                      const std::vector<PlainFace>& faces,
                      std::vector<Eigen::Triplet<double>>* entries, Eigen::MatrixX3d* right) {
  std::vector<std::uint8_t> taken(std::size_t{RgbImage::kWidth} * RgbImage::kHeight, 0);
  const auto count = static_cast<std::int32_t>(vertices.size());
  for (const PlainFace& face : faces) {
    const std::int32_t* t = face.corners;
    if (std::min({t[0], t[1], t[2]}) < 0 || std::max({t[0], t[1], t[2]}) >= count) continue;
    const GridVertex& a = vertices[t[0]];
    const GridVertex& b = vertices[t[1]];
    const GridVertex& c = vertices[t[2]];
    const std::int64_t area = Turn(a, b, c.x, c.y);
    if (area == 0) continue;
    const int left = std::min({a.x, b.x, c.x}), right_ = std::max({a.x, b.x, c.x});
    const int top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
    // Edge function k is the area facing corner k, signed so that all three are at least 0
    // inside; it steps by a constant along a row and from row to row. Over the whole area it
    // gives the corner's weight, 0..1 inside.
    const std::int64_t sign = area > 0 ? 1 : -1;
    const double inverse = 1.0 / static_cast<double>(sign * area);
    const GridVertex* from[3] = {&b, &c, &a};
    const GridVertex* to[3] = {&c, &a, &b};
    std::int64_t rowEdge[3], stepX[3], stepY[3];
    for (int k = 0; k < 3; ++k) {
      rowEdge[k] = sign * Turn(*from[k], *to[k], left, top);
      stepX[k] = -sign * (std::int64_t{to[k]->y} - from[k]->y);
      stepY[k] = sign * (std::int64_t{to[k]->x} - from[k]->x);
    }
    double matrix[3][3] = {};
    double colour[3][3] = {};
    for (int y = top; y <= bottom; ++y) {
      std::int64_t edge[3] = {rowEdge[0], rowEdge[1], rowEdge[2]};
      for (int x = left; x <= right_; ++x) {
        const bool inside = (edge[0] | edge[1] | edge[2]) >= 0;
        const std::int64_t e[3] = {edge[0], edge[1], edge[2]};
        for (int k = 0; k < 3; ++k) edge[k] += stepX[k];
        if (!inside) continue;
        std::uint8_t& done = taken[std::size_t{RgbImage::kWidth} * y + x];
        if (done) continue;
        done = 1;
        const double w[3] = {static_cast<double>(e[0]) * inverse,
                             static_cast<double>(e[1]) * inverse,
                             static_cast<double>(e[2]) * inverse};
        const std::uint8_t* pixel = picture.Pixel(x, y);
        for (int i = 0; i < 3; ++i) {
          for (int j = i; j < 3; ++j) matrix[i][j] += w[i] * w[j];
          for (int channel = 0; channel < 3; ++channel) colour[i][channel] += w[i] * pixel[channel];
        }
      }
      for (int k = 0; k < 3; ++k) rowEdge[k] += stepY[k];
    }
    for (int i = 1; i < 3; ++i)
      for (int j = 0; j < i; ++j) matrix[i][j] = matrix[j][i];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) entries->emplace_back(t[i], t[j], matrix[i][j]);
      for (int channel = 0; channel < 3; ++channel) (*right)(t[i], channel) += colour[i][channel];
    }
  }
}

std::int32_t Level(double value) {
  return static_cast<std::int32_t>(std::clamp(std::round(value), 0.0, 255.0));
}

void FitVertexColors(const RgbImage& picture, PlainMesh* mesh) {
  const auto n = static_cast<Eigen::Index>(mesh->vertices.size());
  if (n == 0) return;
  // Vertices off the grid are fitted at the nearest grid point, so every pixel read is on it.
  std::vector<GridVertex> vertices;
  vertices.reserve(mesh->vertices.size());
  for (const PlainVertex& v : mesh->vertices)
    vertices.push_back(
        {std::clamp(v.x, 0, RgbImage::kWidth - 1), std::clamp(v.y, 0, RgbImage::kHeight - 1)});

  // Normal equations, with each vertex pulled gently towards its own pixel.
  std::vector<Eigen::Triplet<double>> entries;
  entries.reserve(9 * mesh->faces.size() + vertices.size());
  Eigen::MatrixX3d right = Eigen::MatrixX3d::Zero(n, 3);
  AddCoveredPixels(picture, vertices, mesh->faces, &entries, &right);
  Eigen::MatrixX3d own(n, 3);
  for (Eigen::Index v = 0; v < n; ++v) {
    const std::uint8_t* pixel = picture.Pixel(vertices[v].x, vertices[v].y);
    for (int channel = 0; channel < 3; ++channel) own(v, channel) = pixel[channel];
    entries.emplace_back(v, v, kPull);
  }
  right += kPull * own;
  Eigen::SparseMatrix<double> matrix(n, n);
  matrix.setFromTriplets(entries.begin(), entries.end());

  // Solve once for all three channels.
  // The matrix is a mass matrix: well conditioned once each row is scaled by its diagonal (the
  // solver's default preconditioner), so conjugate gradients from the vertices' own colours reach
  // the tolerance in well under twenty steps on real meshes, in half the time of a factorization.
  Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper> solver(matrix);
  solver.setTolerance(kTolerance);
  const Eigen::MatrixX3d fitted = solver.solveWithGuess(right, own);

  for (Eigen::Index v = 0; v < n; ++v) {
    PlainVertex& vertex = mesh->vertices[static_cast<std::size_t>(v)];
    vertex.red = Level(fitted(v, 0));
    vertex.green = Level(fitted(v, 1));
    vertex.blue = Level(fitted(v, 2));
  }
}

}  // namespace
}  // namespace skyloom::former
