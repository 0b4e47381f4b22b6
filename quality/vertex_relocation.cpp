// Vertex relocation: rounds of vertex moves over one triangulation, each vertex's colour refitted
// with it.
//
// The render of a face at a pixel is f = sum_k w_k c_k (w the pixel centre's barycentric weights,
// c the corners' colours), and the error is the sum over the pixels of |f - picture|^2. With the
// other corners held, the error of the faces around vertex v (its fan) is, in v's own colour c,
//
//   E(c) = R + 2 c . L + |c|^2 W,   R = sum |r|^2,  L = sum w_v r,  W = sum w_v^2,
//
// r = the others' blend less the picture, so one walk over the fan gives the error at v's best
// colour, -L / W clamped to 0..255 in each channel. Moving v by d moves each pixel's place in its
// face as the face stretches: f changes by -w_v (grad f . d), so the error's gradient is
// -2 sum (f - picture) w_v grad f, and its Gauss-Newton curvature 2 sum w_v^2 grad f grad f^T.
// The step they give, rounded to the grid, is tried first, then half of it, then one grid step
// downhill; the first that lowers the fan's error at v's best colour there is kept.
//
// A vertex that moves without folding a face of its fan leaves the fan's outline, and so the
// pixels the fan covers, as they were: the errors before and after compare like with like.
//
// Two vertices that share no face share no pixel and read nothing the other writes, so the
// vertices are parted into classes of such vertices (a greedy colouring of the mesh's graph),
// and each class is moved on two threads at once; the result does not depend on the threads.
#include "quality/vertex_relocation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <future>
#include <vector>

#include "render/triangle_walk.h"

namespace skyloom {
namespace {

using Color = std::array<double, 3>;

// Rounds of moves at most, and the share of the movable vertices a round must move for another
// to follow. On the quality benchmark's photographs at 4000 vertices the first round gains about
// +0.7 dB, the second +0.25, the third +0.1 and the fourth +0.04. A round after the first looks
// only at the vertices whose fans changed in the round before, which makes the third and the
// fourth cheaper than the first.
constexpr int kMaxRounds = 4;
constexpr double kLeastMovedShare = 0.05;
// The longest single move in grid units: the Gauss-Newton step trusts a local picture of the
// error, which a longer step leaves (3 gives the same gains on the benchmark's photographs).
constexpr double kLongestStep = 6;
// A move is kept only when it lowers the error by more than this (in squared levels): a smaller
// gain is rounding noise, and a tie keeps the vertex where it is.
constexpr double kLeastGain = 1e-6;
// Classes smaller than this are moved on one thread: starting a second costs more than it saves.
constexpr std::size_t kLeastSharedClass = 64;
// A class's second half runs on a thread of its own, or, where none can be started, after the
// first.
constexpr std::launch kThreadIfAny = std::launch::async | std::launch::deferred;

constexpr int kLastColumn = RgbImage::kWidth - 1;
constexpr int kLastRow = RgbImage::kHeight - 1;

// Twice the signed area of the triangle a, b, c.
std::int64_t Turn(const PlainVertex& a, const PlainVertex& b, const PlainVertex& c) {
  return (std::int64_t{b.x} - a.x) * (std::int64_t{c.y} - a.y) -
         (std::int64_t{b.y} - a.y) * (std::int64_t{c.x} - a.x);
}

// How a vertex may move: not at all, anywhere (within its fan), or along the side of the grid it
// lies on, in x (top and bottom) or in y (left and right).
enum class Freedom : std::uint8_t { kFixed, kFree, kAlongX, kAlongY };

// What one walk over a vertex's fan gives (see the top of the file): the error terms in its own
// colour, its best colour and, where asked, the error's gradient and curvature in its position
// at that colour.
struct FanTerms {
  double r = 0;
  Color l = {0, 0, 0};
  double w = 0;
  Color color = {0, 0, 0};
  std::array<double, 2> gradient = {0, 0};
  std::array<double, 3> curvature = {0, 0, 0};  // xx, xy, yy

  void SetBestColor() {
    if (w <= 0) return;
    for (int ch = 0; ch < 3; ++ch) color[ch] = std::clamp(-l[ch] / w, 0.0, 255.0);
  }
  double Error() const {
    double error = r;
    for (int ch = 0; ch < 3; ++ch) error += 2 * color[ch] * l[ch] + color[ch] * color[ch] * w;
    return error;
  }
};

// One face's share of a fan's terms: corner 0 of `walk` is the vertex, c1 and c2 the colours of
// corners 1 and 2. The pixels are those the renderer paints with the face.
struct FaceTerms {
  double r = 0;
  Color l = {0, 0, 0};
  double w = 0;
};

FaceTerms SumFace(const RgbImage& picture, const TriangleWalk& walk, const Color& c1,
                  const Color& c2) {
  FaceTerms sums;
  if (walk.DoubleArea() == 0) return sums;
  const double inverse = 1.0 / static_cast<double>(walk.DoubleArea());
  const double step0 = static_cast<double>(walk.Edge(0).a) * inverse;
  const double step1 = static_cast<double>(walk.Edge(1).a) * inverse;
  const double step2 = static_cast<double>(walk.Edge(2).a) * inverse;
  // Plain locals, so that the loop keeps them in registers: a store to memory might change the
  // picture's bytes, as far as the compiler knows, and the other way round.
  const double red1 = c1[0], green1 = c1[1], blue1 = c1[2];
  const double red2 = c2[0], green2 = c2[1], blue2 = c2[2];
  walk.ForEachSpan(Coverage::kTopLeft, [&](const PixelSpan& span) {
    double w0 = static_cast<double>(span.edge[0]) * inverse;
    double w1 = static_cast<double>(span.edge[1]) * inverse;
    double w2 = static_cast<double>(span.edge[2]) * inverse;
    double r = 0, lRed = 0, lGreen = 0, lBlue = 0, w = 0;
    const std::uint8_t* pixel = picture.Pixel(span.left, span.y);
    for (int x = span.left; x <= span.right; ++x, pixel += 3) {
      const double dRed = w1 * red1 + w2 * red2 - pixel[0];
      const double dGreen = w1 * green1 + w2 * green2 - pixel[1];
      const double dBlue = w1 * blue1 + w2 * blue2 - pixel[2];
      r += dRed * dRed + dGreen * dGreen + dBlue * dBlue;
      lRed += w0 * dRed;
      lGreen += w0 * dGreen;
      lBlue += w0 * dBlue;
      w += w0 * w0;
      w0 += step0;
      w1 += step1;
      w2 += step2;
    }
    sums.r += r;
    sums.l[0] += lRed;
    sums.l[1] += lGreen;
    sums.l[2] += lBlue;
    sums.w += w;
  });
  return sums;
}

class Relocation {
 public:
  Relocation(const RgbImage& picture, PlainMesh* mesh) : picture_(picture), mesh_(*mesh) {}

  // Whether the mesh tiles the grid (see the header); sets the faces' common turn.
  bool TilesTheGrid();

  void Run() {
    // The colours to start from: each vertex the pixel under it, as the plain colouring has it.
    // Each move refits its vertex's colour, so the first round brings them close to the fit.
    colors_.resize(mesh_.vertices.size());
    for (std::size_t v = 0; v < colors_.size(); ++v) {
      const std::uint8_t* pixel = picture_.Pixel(mesh_.vertices[v].x, mesh_.vertices[v].y);
      colors_[v] = {pixel[0] * 1.0, pixel[1] * 1.0, pixel[2] * 1.0};
    }
    LinkFans();
    active_.assign(mesh_.vertices.size(), 1);
    const auto movable = static_cast<std::size_t>(std::count_if(
        freedom_.begin(), freedom_.end(), [](Freedom f) { return f != Freedom::kFixed; }));
    for (int round = 0; round < kMaxRounds; ++round)
      if (MoveAll() <= kLeastMovedShare * static_cast<double>(movable)) break;
  }

 private:
  // The faces around each vertex, how each vertex may move, and the classes.
  void LinkFans();
  Freedom FreedomOf(std::int32_t v) const;

  // The fan terms of vertex v placed at `at`, the others where they are; with `slopes`, the
  // gradient and curvature too.
  FanTerms Fan(std::int32_t v, const PlainVertex& at, bool slopes) const;

  // Whether v may stand at `at`: on the grid, on its side when it slides, no face of its fan
  // folded over or flat.
  bool Allowed(std::int32_t v, const PlainVertex& at) const;

  // Refits v's colour and moves v to a better place, if it may move and one is found: whether it
  // moved.
  bool Move(std::int32_t v);

  // One round: every class in turn, each on two threads, of the active vertices; then the
  // vertices of the moved vertices' fans are the active ones. Returns how many vertices moved.
  std::size_t MoveAll();

  const RgbImage& picture_;
  PlainMesh& mesh_;
  std::int64_t turnSign_ = 1;
  std::vector<Color> colors_;
  std::vector<std::vector<std::int32_t>> fans_;  // per vertex, the faces naming it
  std::vector<Freedom> freedom_;
  std::vector<std::vector<std::int32_t>> classes_;  // vertices no two of which share a face
  std::vector<std::uint8_t> active_;  // per vertex, whether the next round looks at it
};

bool Relocation::TilesTheGrid() {
  const auto count = static_cast<std::int32_t>(mesh_.vertices.size());
  for (const PlainVertex& v : mesh_.vertices)
    if (v.x < 0 || v.x > kLastColumn || v.y < 0 || v.y > kLastRow) return false;
  std::int64_t area = 0;
  for (const PlainFace& face : mesh_.faces) {
    const std::int32_t* t = face.corners;
    if (std::min({t[0], t[1], t[2]}) < 0 || std::max({t[0], t[1], t[2]}) >= count) return false;
    const std::int64_t turn =
        Turn(mesh_.vertices[t[0]], mesh_.vertices[t[1]], mesh_.vertices[t[2]]);
    if (turn == 0) return false;
    if (area == 0) turnSign_ = turn < 0 ? -1 : 1;
    if (turn * turnSign_ < 0) return false;
    area += turn * turnSign_;
  }
  return area == std::int64_t{2} * kLastColumn * kLastRow;
}

void Relocation::LinkFans() {
  const std::size_t count = mesh_.vertices.size();
  fans_.assign(count, {});
  for (std::size_t f = 0; f < mesh_.faces.size(); ++f)
    for (const std::int32_t v : mesh_.faces[f].corners)
      fans_[v].push_back(static_cast<std::int32_t>(f));
  freedom_.resize(count);
  for (std::size_t v = 0; v < count; ++v) freedom_[v] = FreedomOf(static_cast<std::int32_t>(v));

  // Greedy colouring: each vertex takes the first class none of its neighbours has taken yet.
  // Fixed vertices are in the classes too, to have their colours refitted.
  std::vector<int> classOf(count, -1);
  std::vector<bool> taken;
  for (std::size_t v = 0; v < count; ++v) {
    taken.assign(classes_.size() + 1, false);
    for (const std::int32_t f : fans_[v])
      for (const std::int32_t u : mesh_.faces[f].corners)
        if (classOf[u] >= 0) taken[static_cast<std::size_t>(classOf[u])] = true;
    const auto first =
        static_cast<int>(std::find(taken.begin(), taken.end(), false) - taken.begin());
    if (static_cast<std::size_t>(first) == classes_.size()) classes_.emplace_back();
    classOf[v] = first;
    classes_[static_cast<std::size_t>(first)].push_back(static_cast<std::int32_t>(v));
  }
}

Freedom Relocation::FreedomOf(std::int32_t v) const {
  const PlainVertex& at = mesh_.vertices[v];
  const bool onSideX = at.x == 0 || at.x == kLastColumn;
  const bool onSideY = at.y == 0 || at.y == kLastRow;
  if (onSideX && onSideY) return Freedom::kFixed;
  // Around v each face runs from one neighbour (after v) to another (before v). In a closed fan
  // every neighbour is met once each way; on a side the fan opens at two neighbours on that side.
  std::vector<std::pair<std::int32_t, int>> ends;  // neighbour, +1 after v and -1 before v
  for (const std::int32_t f : fans_[v]) {
    const std::int32_t* t = mesh_.faces[f].corners;
    const int k = t[0] == v ? 0 : t[1] == v ? 1 : 2;
    if (t[(k + 1) % 3] == v || t[(k + 2) % 3] == v) return Freedom::kFixed;
    ends.emplace_back(t[(k + 1) % 3], 1);
    ends.emplace_back(t[(k + 2) % 3], -1);
  }
  std::sort(ends.begin(), ends.end());
  std::vector<std::int32_t> open;
  for (std::size_t i = 0; i < ends.size();) {
    std::size_t j = i;
    int balance = 0;
    while (j < ends.size() && ends[j].first == ends[i].first) balance += ends[j++].second;
    if (j - i > 2) return Freedom::kFixed;
    if (balance != 0) open.push_back(ends[i].first);
    i = j;
  }
  if (!onSideX && !onSideY) return open.empty() ? Freedom::kFree : Freedom::kFixed;
  if (open.size() != 2) return Freedom::kFixed;
  const PlainVertex& a = mesh_.vertices[open[0]];
  const PlainVertex& b = mesh_.vertices[open[1]];
  if (onSideY) return a.y == at.y && b.y == at.y ? Freedom::kAlongX : Freedom::kFixed;
  return a.x == at.x && b.x == at.x ? Freedom::kAlongY : Freedom::kFixed;
}

FanTerms Relocation::Fan(std::int32_t v, const PlainVertex& at, bool slopes) const {
  FanTerms terms;
  terms.color = colors_[v];  // kept where the fan covers no pixel
  // Per face, for the slopes once v's colour is known: its sums, and per corner (v first) the
  // colour and the growth of the weight per column and per row.
  struct FaceSums {
    Color l;
    double w;
    const Color* colors[3];
    double slope[3][2];
  };
  std::vector<FaceSums> faces;
  if (slopes) faces.reserve(fans_[v].size());
  for (const std::int32_t f : fans_[v]) {
    // The face's corners from v on, in its own order: corner 0 is v.
    const std::int32_t* t = mesh_.faces[f].corners;
    const int k = t[0] == v ? 0 : t[1] == v ? 1 : 2;
    const std::int32_t u1 = t[(k + 1) % 3], u2 = t[(k + 2) % 3];
    const TriangleWalk walk(at, mesh_.vertices[u1], mesh_.vertices[u2]);
    const Color& c1 = colors_[u1];
    const Color& c2 = colors_[u2];
    const FaceTerms face = SumFace(picture_, walk, c1, c2);
    terms.r += face.r;
    for (int ch = 0; ch < 3; ++ch) terms.l[ch] += face.l[ch];
    terms.w += face.w;
    if (!slopes || walk.DoubleArea() == 0) continue;
    const double inverse = 1.0 / static_cast<double>(walk.DoubleArea());
    FaceSums& sums = faces.emplace_back(FaceSums{face.l, face.w, {nullptr, &c1, &c2}, {}});
    for (int j = 0; j < 3; ++j) {
      sums.slope[j][0] = static_cast<double>(walk.Edge(j).a) * inverse;
      sums.slope[j][1] = static_cast<double>(walk.Edge(j).b) * inverse;
    }
  }
  terms.SetBestColor();
  for (FaceSums& sums : faces) {
    sums.colors[0] = &terms.color;
    for (int ch = 0; ch < 3; ++ch) {
      // The face's colour gradient, and the sum over its pixels of (f - picture) w_v.
      double gx = 0, gy = 0;
      for (int j = 0; j < 3; ++j) {
        gx += (*sums.colors[j])[ch] * sums.slope[j][0];
        gy += (*sums.colors[j])[ch] * sums.slope[j][1];
      }
      const double s = sums.l[ch] + terms.color[ch] * sums.w;
      terms.gradient[0] -= 2 * s * gx;
      terms.gradient[1] -= 2 * s * gy;
      terms.curvature[0] += 2 * sums.w * gx * gx;
      terms.curvature[1] += 2 * sums.w * gx * gy;
      terms.curvature[2] += 2 * sums.w * gy * gy;
    }
  }
  return terms;
}

bool Relocation::Allowed(std::int32_t v, const PlainVertex& at) const {
  const PlainVertex& from = mesh_.vertices[v];
  if (at.x < 0 || at.x > kLastColumn || at.y < 0 || at.y > kLastRow) return false;
  if (freedom_[v] == Freedom::kAlongX && at.y != from.y) return false;
  if (freedom_[v] == Freedom::kAlongY && at.x != from.x) return false;
  for (const std::int32_t f : fans_[v]) {
    const std::int32_t* t = mesh_.faces[f].corners;
    const PlainVertex& a = t[0] == v ? at : mesh_.vertices[t[0]];
    const PlainVertex& b = t[1] == v ? at : mesh_.vertices[t[1]];
    const PlainVertex& c = t[2] == v ? at : mesh_.vertices[t[2]];
    if (Turn(a, b, c) * turnSign_ <= 0) return false;
  }
  return true;
}

bool Relocation::Move(std::int32_t v) {
  const PlainVertex from = mesh_.vertices[v];

  // Here, at the best colour: the error to beat, and the slopes.
  const bool movable = freedom_[v] != Freedom::kFixed;
  const FanTerms here = Fan(v, from, movable);
  colors_[v] = here.color;
  if (!movable) return false;
  double bestError = here.Error();

  // The Gauss-Newton step, along the side for a vertex that slides.
  double gx = here.gradient[0], gy = here.gradient[1];
  double hxx = here.curvature[0], hxy = here.curvature[1], hyy = here.curvature[2];
  if (freedom_[v] == Freedom::kAlongX) gy = 0, hxy = 0, hyy = 1;
  if (freedom_[v] == Freedom::kAlongY) gx = 0, hxy = 0, hxx = 1;
  const double slope = std::hypot(gx, gy);
  if (!(slope > 0)) return false;
  const double det = hxx * hyy - hxy * hxy;
  if (!(det > 0 && hxx > 0)) return false;
  double dx = -(hyy * gx - hxy * gy) / det;
  double dy = -(hxx * gy - hxy * gx) / det;
  const double length = std::hypot(dx, dy);
  if (length > kLongestStep) dx *= kLongestStep / length, dy *= kLongestStep / length;

  const auto tryStep = [&](double stepX, double stepY) {
    PlainVertex at = from;
    at.x = from.x + static_cast<std::int32_t>(std::lround(stepX));
    at.y = from.y + static_cast<std::int32_t>(std::lround(stepY));
    if ((at.x == from.x && at.y == from.y) || !Allowed(v, at)) return false;
    const FanTerms there = Fan(v, at, false);
    const double error = there.Error();
    if (error >= bestError - kLeastGain) return false;
    bestError = error;
    mesh_.vertices[v].x = at.x;
    mesh_.vertices[v].y = at.y;
    colors_[v] = there.color;
    return true;
  };
  return tryStep(dx, dy) || tryStep(dx / 2, dy / 2) || tryStep(-gx / slope, -gy / slope);
}

std::size_t Relocation::MoveAll() {
  std::vector<std::uint8_t> moved(mesh_.vertices.size(), 0);
  for (const std::vector<std::int32_t>& members : classes_) {
    const auto moveRange = [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i)
        if (active_[members[i]]) moved[members[i]] = Move(members[i]);
    };
    if (members.size() < kLeastSharedClass) {
      moveRange(0, members.size());
      continue;
    }
    const std::size_t half = members.size() / 2;
    std::future<void> second = std::async(kThreadIfAny, moveRange, half, members.size());
    moveRange(0, half);
    second.get();
  }
  std::fill(active_.begin(), active_.end(), 0);
  std::size_t count = 0;
  for (std::size_t v = 0; v < moved.size(); ++v) {
    if (!moved[v]) continue;
    ++count;
    for (const std::int32_t f : fans_[v])
      for (const std::int32_t u : mesh_.faces[f].corners) active_[u] = 1;
  }
  return count;
}

}  // namespace

void RelocateVertices(const RgbImage& picture, PlainMesh* mesh) {
  Relocation relocation(picture, mesh);
  if (!relocation.TilesTheGrid()) return;
  relocation.Run();
}

}  // namespace skyloom
