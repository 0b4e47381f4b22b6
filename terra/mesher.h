// Greedy insertion over a Delaunay triangulation: from the four corners of the height map, add the
// grid point of largest error, one at a time, until the vertex target or the error threshold.
// On a grey map the triangle holding the point of largest error goes first; on a colour map the
// triangle of largest squared colour error in all (see ColorCandidate), at its farthest point.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "terra/candidate_order.h"
#include "terra/candidate_scan.h"
#include "terra/color_scan.h"
#include "terra/height_map.h"
#include "terra/indexed_heap.h"
#include "terra/predicates.h"

namespace skyloom {

// Passes of error-lowering flips terra makes on a colour map: the first finds nearly all of the
// gain, the second the flips the first made possible; more cost a whole pass for little.
inline constexpr int kColorFlipPasses = 2;

class Mesher {
 public:
  // Starts with the four corners and two triangles. The map must outlive the mesher.
  explicit Mesher(const HeightMap& map);
  Mesher(const Mesher&) = delete;  // the heap's order points into the mesher
  Mesher& operator=(const Mesher&) = delete;

  // Inserts points until the mesh has targetVertices vertices (capped at the map's point count)
  // or until no triangle's error (on a colour map: its priority) exceeds maxError.
  void Run(std::int64_t targetVertices, double maxError);

  // On a colour map: flips every inner edge whose flip lowers the squared colour error of its two
  // triangles, pass after pass, at most `passes` passes. The mesh then need not be Delaunay, and
  // no more points may be inserted. Nothing on a grey map.
  void FlipToLowerError(int passes);

  // Inserts the point of largest error if that error exceeds maxError; false when it does not.
  bool InsertNext(double maxError);

  // The grid index of the point that InsertNext would insert, or -1 when every point lies on the
  // mesh. Of several points with the same largest error, the one with the smallest index.
  std::int32_t NextPoint() const;

  // Grid indices of the vertices, in insertion order: the corners top-left, top-right,
  // bottom-right, bottom-left, then the inserted points.
  const std::vector<std::int32_t>& vertices() const { return vertices_; }
  // Three 0-based vertex numbers per triangle, counter-clockwise on the picture (y down).
  const std::vector<std::int32_t>& triangles() const { return corners_; }
  // Per half-edge 3 * triangle + side (side k runs from corner k to corner k + 1 mod 3): the
  // half-edge running the other way in the neighbouring triangle, or -1 on the rim of the grid.
  const std::vector<std::int32_t>& neighbours() const { return twins_; }

 private:
  GridPoint Corner(std::int32_t halfEdge) const;
  std::int32_t NewTriangle();
  void SetTriangle(std::int32_t t, std::int32_t v0, std::int32_t v1, std::int32_t v2);
  void PrefetchTriangle(std::int32_t halfEdge) const;
  void Link(std::int32_t halfEdge, std::int32_t twin);
  void Touch(std::int32_t t);

  void Insert(std::int32_t t, std::int32_t point);
  void SplitTriangle(std::int32_t t, std::int32_t p);
  void SplitEdge(std::int32_t halfEdge, std::int32_t p);
  void Legalize(std::int32_t halfEdge);
  void MakeSideZero(std::int32_t halfEdge);
  void Flip(std::int32_t halfEdge);
  void UpdateCandidate(std::int32_t t);

  const HeightMap& map_;
  const bool colored_;  // whether candidates come from colorScanner_, not scanner_
  std::optional<CandidateScanner> scanner_;  // on a grey map
  ColorScanner colorScanner_;
  std::vector<double> colorErrors_;  // on a colour map, per triangle: its priority when last found
  std::vector<std::int32_t> vertices_;   // grid index per vertex
  std::vector<GridPoint> points_;        // and its column and row
  std::vector<std::int32_t> corners_;    // vertex number per half-edge (its start)
  std::vector<std::int32_t> twins_;      // twin per half-edge, -1 on the rim
  std::vector<std::int32_t> touched_;    // triangles created or changed by the current insertion
  std::vector<std::int32_t> touchedIn_;  // per triangle: the insertion (its vertex) that last did
  std::vector<std::int32_t> pending_;    // half-edges still to legalize
  const bool exactTies_;                 // whether the heap needs exact errors to break ties
  std::vector<ExactError> exact_;        // then per triangle with a candidate: its exact error
  IndexedHeap<CandidateEntry, CandidateOrder> heap_;  // triangles with a candidate, by its error
};

}  // namespace skyloom
