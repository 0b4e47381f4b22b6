// Least-squares vertex colours: the normal equations of the interpolation over the covered pixels,
// one sparse symmetric system with three right-hand sides (the channels share the matrix).
#include "quality/color_fit.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <algorithm>
#include <cmath>

#include "render/triangle_walk.h"

namespace skyloom {
namespace {

// The pull of each vertex towards the colour of its own pixel. A pixel near a vertex weighs up to
// 1 in that vertex's row, and every covered vertex has at least its own pixel there, so this moves
// a fitted colour by about a thousandth of a level at most while keeping the matrix positive.
constexpr double kPull = 1e-3;
// Where the solve stops: the residual at most this share of the right side's size.
constexpr double kTolerance = 1e-10;

// Adds each triangle's share of the normal equations: for every pixel it covers (and no earlier
// triangle took) with barycentric weights w, w w^T to the matrix and w * colour to the right side.
void AddCoveredPixels(const RgbImage& picture, const std::vector<PlainVertex>& vertices,
                      const std::vector<PlainFace>& faces,
                      std::vector<Eigen::Triplet<double>>* entries, Eigen::MatrixX3d* right) {
  std::vector<std::uint8_t> taken(std::size_t{RgbImage::kWidth} * RgbImage::kHeight, 0);
  const auto count = static_cast<std::int32_t>(vertices.size());
  for (const PlainFace& face : faces) {
    const std::int32_t* t = face.corners;
    if (std::min({t[0], t[1], t[2]}) < 0 || std::max({t[0], t[1], t[2]}) >= count) continue;
    const TriangleWalk walk(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
    if (walk.DoubleArea() == 0) continue;
    const double inverse = 1.0 / static_cast<double>(walk.DoubleArea());
    double matrix[3][3] = {};
    double colour[3][3] = {};
    walk.ForEachSpan(Coverage::kClosed, [&](const PixelSpan& span) {
      std::int64_t edge[3] = {span.edge[0], span.edge[1], span.edge[2]};
      for (int x = span.left; x <= span.right; ++x) {
        const std::int64_t e[3] = {edge[0], edge[1], edge[2]};
        for (int k = 0; k < 3; ++k) edge[k] += walk.Edge(k).a;
        std::uint8_t& done = taken[std::size_t{RgbImage::kWidth} * span.y + x];
        if (done) continue;
        done = 1;
        const double w[3] = {static_cast<double>(e[0]) * inverse,
                             static_cast<double>(e[1]) * inverse,
                             static_cast<double>(e[2]) * inverse};
        const std::uint8_t* pixel = picture.Pixel(x, span.y);
        for (int i = 0; i < 3; ++i) {
          for (int j = i; j < 3; ++j) matrix[i][j] += w[i] * w[j];
          for (int channel = 0; channel < 3; ++channel) colour[i][channel] += w[i] * pixel[channel];
        }
      }
    });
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

}  // namespace

void FitVertexColors(const RgbImage& picture, PlainMesh* mesh) {
  const auto n = static_cast<Eigen::Index>(mesh->vertices.size());
  if (n == 0) return;
  // Vertices off the grid are fitted at the nearest grid point, so every pixel read is on it.
  std::vector<PlainVertex> vertices = mesh->vertices;
  for (PlainVertex& v : vertices) {
    v.x = std::clamp(v.x, 0, RgbImage::kWidth - 1);
    v.y = std::clamp(v.y, 0, RgbImage::kHeight - 1);
  }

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

}  // namespace skyloom
