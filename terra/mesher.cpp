// Greedy insertion: split the triangle (or the edge) that holds the worst point, flip edges until
// the triangulation is Delaunay again, and rescan the triangles that changed.
#include "terra/mesher.h"

#include <algorithm>

namespace skyloom {
namespace {

std::int32_t Next(std::int32_t halfEdge) { return halfEdge % 3 == 2 ? halfEdge - 2 : halfEdge + 1; }
std::int32_t Prev(std::int32_t halfEdge) { return halfEdge % 3 == 0 ? halfEdge + 2 : halfEdge - 1; }

}  // namespace

Mesher::Mesher(const HeightMap& map)
    : map_(map),
      colored_(map.channels == 3),
      colorScanner_(map),
      exactTies_(!colored_ && DoublesMayTie(map)),
      heap_(CandidateOrder{exactTies_ ? &exact_ : nullptr}) {
  if (!colored_) scanner_.emplace(map);
  const std::int32_t right = map.width - 1;
  const std::int32_t bottom = (map.height - 1) * map.width;
  vertices_ = {0, right, bottom + right, bottom};
  for (const std::int32_t corner : vertices_) points_.push_back(map.PointOf(corner));
  // Two triangles split along the diagonal from top-left to bottom-right:
  //
  //   0 ------ 1
  //   | \  t1  |
  //   |  \     |
  //   | t0 \   |
  //   3 ------ 2
  const std::int32_t t0 = NewTriangle(), t1 = NewTriangle();
  SetTriangle(t0, 0, 3, 2);
  SetTriangle(t1, 0, 2, 1);
  Link(3 * t0 + 2, 3 * t1 + 0);
  UpdateCandidate(t0);
  UpdateCandidate(t1);
}

void Mesher::Run(std::int64_t targetVertices, double maxError) {
  const std::int64_t target = std::min(targetVertices, map_.pointCount());
  // A triangulation of v points whose hull has at least the 4 corners has at most 2v - 6 triangles.
  const auto triangles = static_cast<std::size_t>(std::max<std::int64_t>(2 * target, 2));
  vertices_.reserve(static_cast<std::size_t>(target));
  points_.reserve(static_cast<std::size_t>(target));
  corners_.reserve(3 * triangles);
  twins_.reserve(3 * triangles);
  touchedIn_.reserve(triangles);
  heap_.Reserve(triangles);
  if (exactTies_) exact_.reserve(triangles);
  while (static_cast<std::int64_t>(vertices_.size()) < target && InsertNext(maxError)) {
  }
}

bool Mesher::InsertNext(double maxError) {
  if (heap_.empty()) return false;
  const CandidateEntry& worst = heap_.top();
  if (worst.errorValue() <= maxError) return false;
  Insert(worst.item(), worst.point());
  return true;
}

std::int32_t Mesher::NextPoint() const { return heap_.empty() ? -1 : heap_.top().point(); }

GridPoint Mesher::Corner(std::int32_t halfEdge) const { return points_[corners_[halfEdge]]; }

std::int32_t Mesher::NewTriangle() {
  const auto t = static_cast<std::int32_t>(corners_.size() / 3);
  corners_.resize(corners_.size() + 3);
  twins_.resize(twins_.size() + 3, -1);
  touchedIn_.push_back(-1);
  if (colored_) colorErrors_.push_back(0.0);
  return t;
}

void Mesher::SetTriangle(std::int32_t t, std::int32_t v0, std::int32_t v1, std::int32_t v2) {
  corners_[3 * t] = v0;
  corners_[3 * t + 1] = v1;
  corners_[3 * t + 2] = v2;
}

// Asks for the corners of the triangle of a half-edge that legalizing will read soon: its lines
// are rarely still cached, and the wait overlaps the work before.
void Mesher::PrefetchTriangle(std::int32_t halfEdge) const {
  if (halfEdge >= 0) __builtin_prefetch(&corners_[halfEdge - halfEdge % 3]);
}

void Mesher::Link(std::int32_t halfEdge, std::int32_t twin) {
  twins_[halfEdge] = twin;
  if (twin >= 0) twins_[twin] = halfEdge;
}

// Marks t as changed by this insertion; its candidate is found again once the insertion is done.
// Until then the heap keeps it by its old candidate, which the heap reads alone.
void Mesher::Touch(std::int32_t t) {
  const auto insertion = static_cast<std::int32_t>(vertices_.size());
  if (touchedIn_[t] == insertion) return;
  touchedIn_[t] = insertion;
  touched_.push_back(t);
}

void Mesher::Insert(std::int32_t t, std::int32_t point) {
  const GridPoint p = map_.PointOf(point);
  const auto v = static_cast<std::int32_t>(vertices_.size());
  vertices_.push_back(point);
  points_.push_back(p);
  touched_.clear();

  // The candidate lies inside its triangle or on one of its sides (never on a corner).
  const GridPoint a = Corner(3 * t), b = Corner(3 * t + 1), c = Corner(3 * t + 2);
  if (Turn(a, b, p) == 0) {
    SplitEdge(3 * t, v);
  } else if (Turn(b, c, p) == 0) {
    SplitEdge(3 * t + 1, v);
  } else if (Turn(c, a, p) == 0) {
    SplitEdge(3 * t + 2, v);
  } else {
    SplitTriangle(t, v);
  }

  for (const std::int32_t changed : touched_) UpdateCandidate(changed);
}

// p inside a, b, c: three triangles around p, each with p as corner 2, so that side 0 faces p.
//
//          c
//        / | \      t2 = c, a, p
//       /  p  \     t1 = b, c, p
//      / /   \ \    t0 = a, b, p
//     a ------- b
void Mesher::SplitTriangle(std::int32_t t, std::int32_t p) {
  const std::int32_t a = corners_[3 * t], b = corners_[3 * t + 1], c = corners_[3 * t + 2];
  const std::int32_t outAB = twins_[3 * t], outBC = twins_[3 * t + 1], outCA = twins_[3 * t + 2];
  PrefetchTriangle(outAB);
  PrefetchTriangle(outBC);
  PrefetchTriangle(outCA);
  const std::int32_t t0 = t, t1 = NewTriangle(), t2 = NewTriangle();
  Touch(t0);
  Touch(t1);
  Touch(t2);
  SetTriangle(t0, a, b, p);
  SetTriangle(t1, b, c, p);
  SetTriangle(t2, c, a, p);
  Link(3 * t0, outAB);
  Link(3 * t1, outBC);
  Link(3 * t2, outCA);
  Link(3 * t0 + 1, 3 * t1 + 2);
  Link(3 * t1 + 1, 3 * t2 + 2);
  Link(3 * t2 + 1, 3 * t0 + 2);
  Legalize(3 * t0);
  Legalize(3 * t1);
  Legalize(3 * t2);
}

// p on the side a -> b of triangle a, b, c, and on b -> a of the neighbour b, a, d when there is
// one: two or four triangles around p, each with p as corner 2.
//
//     a ---- p ---- b
//      \     |     /
//       \    |    /
//        \   |   /
//            c            (d lies on the other side of a -> b)
void Mesher::SplitEdge(std::int32_t halfEdge, std::int32_t p) {
  const std::int32_t t = halfEdge / 3;
  const std::int32_t a = corners_[halfEdge], b = corners_[Next(halfEdge)],
                     c = corners_[Prev(halfEdge)];
  const std::int32_t outBC = twins_[Next(halfEdge)], outCA = twins_[Prev(halfEdge)];
  const std::int32_t across = twins_[halfEdge];
  PrefetchTriangle(outBC);
  PrefetchTriangle(outCA);

  const std::int32_t t1 = t, t2 = NewTriangle();
  Touch(t1);
  Touch(t2);
  SetTriangle(t1, c, a, p);
  SetTriangle(t2, b, c, p);
  Link(3 * t1, outCA);
  Link(3 * t2, outBC);
  Link(3 * t1 + 2, 3 * t2 + 1);

  if (across < 0) {
    twins_[3 * t1 + 1] = -1;
    twins_[3 * t2 + 2] = -1;
    Legalize(3 * t1);
    Legalize(3 * t2);
    return;
  }

  const std::int32_t t3 = across / 3;
  const std::int32_t d = corners_[Prev(across)];
  const std::int32_t outAD = twins_[Next(across)], outDB = twins_[Prev(across)];
  PrefetchTriangle(outAD);
  PrefetchTriangle(outDB);
  const std::int32_t t4 = NewTriangle();
  Touch(t3);
  Touch(t4);
  SetTriangle(t3, d, b, p);
  SetTriangle(t4, a, d, p);
  Link(3 * t3, outDB);
  Link(3 * t4, outAD);
  Link(3 * t3 + 1, 3 * t2 + 2);
  Link(3 * t3 + 2, 3 * t4 + 1);
  Link(3 * t4 + 2, 3 * t1 + 1);
  Legalize(3 * t1);
  Legalize(3 * t2);
  Legalize(3 * t3);
  Legalize(3 * t4);
}

// Restores the Delaunay property around the new point p. halfEdge is side 0 (a -> b) of a
// triangle a, b, p; if the far corner d of the neighbour lies strictly inside the circle through
// a, b, p, the shared side is flipped and the two new sides facing p are checked in turn:
//
//          p                    p
//        /   \                / | \    (a, d, p and d, b, p)
//       a --- b     ==>      a  |  b
//        \   /                \ | /
//          d                    d
void Mesher::Legalize(std::int32_t halfEdge) {
  pending_.push_back(halfEdge);
  while (!pending_.empty()) {
    const std::int32_t e = pending_.back();
    pending_.pop_back();
    const std::int32_t across = twins_[e];
    if (across < 0) continue;  // the rim of the grid is never flipped
    const std::int32_t t = e / 3;
    const std::int32_t a = corners_[e], b = corners_[e + 1], p = corners_[e + 2];
    const std::int32_t d = corners_[Prev(across)];
    if (InCircle(points_[a], points_[b], points_[p], points_[d]) <= 0) continue;

    Touch(across / 3);
    Flip(e);
    pending_.push_back(3 * t);
    pending_.push_back(3 * (across / 3));
  }
}

// Side 0 (a -> b) of triangle a, b, p, shared with b, a, d, becomes d -> p: triangles a, d, p and
// d, b, p, in the same two slots.
void Mesher::Flip(std::int32_t e) {
  const std::int32_t across = twins_[e];
  const std::int32_t t = e / 3, u = across / 3;
  const std::int32_t a = corners_[e], b = corners_[e + 1], p = corners_[e + 2];
  const std::int32_t d = corners_[Prev(across)];
  const std::int32_t outAD = twins_[Next(across)], outDB = twins_[Prev(across)];
  const std::int32_t outBP = twins_[e + 1];
  SetTriangle(t, a, d, p);
  SetTriangle(u, d, b, p);
  Link(3 * t, outAD);
  Link(3 * u, outDB);
  Link(3 * u + 1, outBP);
  Link(3 * t + 1, 3 * u + 2);
}

// Turns the corners of the half-edge's triangle so that the half-edge becomes its side 0.
void Mesher::MakeSideZero(std::int32_t halfEdge) {
  const std::int32_t t = halfEdge / 3, k = halfEdge % 3;
  if (k == 0) return;
  std::int32_t corners[3], twins[3];
  for (int i = 0; i < 3; ++i) {
    corners[i] = corners_[3 * t + (k + i) % 3];
    twins[i] = twins_[3 * t + (k + i) % 3];
  }
  for (int i = 0; i < 3; ++i) {
    corners_[3 * t + i] = corners[i];
    Link(3 * t + i, twins[i]);
  }
}

void Mesher::FlipToLowerError(int passes) {
  if (!colored_) return;
  const auto triangles = static_cast<std::int32_t>(corners_.size() / 3);
  const auto errorOf = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
    return colorScanner_.Find(points_[a], points_[b], points_[c]).priority;
  };
  // Every triangle's error as its candidate was last found, which was after its last change.
  std::vector<double> error = colorErrors_;
  // A side is looked at again only if one of its two triangles has changed since it was last
  // looked at: otherwise everything its flip depends on is as it was, and so is the answer.
  // Counted in sides looked at: when each triangle last changed, when each side was last seen.
  std::int64_t step = 0;
  std::vector<std::int64_t> changedAt(static_cast<std::size_t>(triangles), 0);
  std::vector<std::int64_t> seenAt(static_cast<std::size_t>(3 * triangles), -1);
  for (int pass = 0; pass < passes; ++pass) {
    bool flipped = false;
    for (std::int32_t e = 0; e < 3 * triangles; ++e) {
      const std::int32_t across = twins_[e];
      if (across < e) continue;  // the rim, or a side seen from its other half
      if (seenAt[e] >= std::max(changedAt[e / 3], changedAt[across / 3])) continue;
      seenAt[e] = ++step;
      const std::int32_t a = corners_[e], b = corners_[Next(e)], p = corners_[Prev(e)];
      const std::int32_t d = corners_[Prev(across)];
      // Only a convex quadrilateral can be flipped: both new triangles must turn the same way.
      if (Turn(points_[a], points_[d], points_[p]) <= 0 ||
          Turn(points_[d], points_[b], points_[p]) <= 0)
        continue;
      const std::int32_t t = e / 3, u = across / 3;
      const double before = error[t] + error[u];
      // Two triangles without error cannot gain (common in black surroundings): no scan needed.
      if (before <= 0) continue;
      // A flip must gain more than rounding could make up, or two could undo each other. Errors
      // are never negative, so a first new triangle that already costs that much settles it.
      const double most = before * (1 - 1e-9);
      const double left = errorOf(a, d, p);
      if (left >= most) continue;
      const double right = errorOf(d, b, p);
      if (left + right >= most) continue;
      MakeSideZero(e);
      Flip(3 * t);
      error[t] = left;
      error[u] = right;
      changedAt[t] = changedAt[u] = ++step;
      flipped = true;
    }
    if (!flipped) break;
  }
}

void Mesher::UpdateCandidate(std::int32_t t) {
  if (colored_) {
    const ColorCandidate found =
        colorScanner_.Find(Corner(3 * t), Corner(3 * t + 1), Corner(3 * t + 2));
    colorErrors_[t] = found.priority;
    if (found.index < 0) {
      heap_.Remove(t);
    } else {
      heap_.Update(CandidateEntry(found.priority, found.index, t));
    }
    return;
  }
  const Candidate found = scanner_->Find(Corner(3 * t), Corner(3 * t + 1), Corner(3 * t + 2));
  if (found.index < 0) {
    heap_.Remove(t);
  } else {
    const ExactError error{found.error, found.twiceArea};
    if (exactTies_) {
      if (static_cast<std::size_t>(t) >= exact_.size())
        exact_.resize(static_cast<std::size_t>(t) + 1);
      exact_[t] = error;
    }
    heap_.Update(CandidateEntry(error, found.index, t));
  }
}

}  // namespace skyloom
