// The candidate search's inner loops in vector lanes (the compiler's vector extension), eight
// points per step. On x86-64 each entry point is also built for AVX2 and for AVX-512 (the
// x86-64-v4 level), and the processor's best version is picked when the program loads; the wide
// entry points, sixteen 32-bit lanes a step, are built for AVX-512 alone.
//
// Every lane keeps the largest error it has seen and where it first saw it. Points come to each
// lane in increasing index order, so a later point takes a lane only with a strictly larger error,
// and at the end the lanes agree on the largest error and, of the lanes that have it, the
// smallest place: the first point in row order with the largest error.
#include "terra/scan_kernels.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

// Clang (the fuzz build) cannot clone templates; it builds the portable version alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TERRA_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#define TERRA_WIDE __attribute__((target("arch=x86-64-v4")))
#else
#define TERRA_VECTOR_CLONES
#define TERRA_WIDE
#endif

// Everything below the entry points is inlined into each of them, so that it is built for each
// entry point's instruction set and no lanes pass through a call.
#define TERRA_INLINE __attribute__((always_inline)) inline
#define TERRA_INLINE_LAMBDA __attribute__((always_inline))
// The compiler warns that passing lanes by value differs between instruction sets; being inlined,
// these helpers are never called across that boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace skyloom {
namespace {

// Above every grid index and row.
constexpr std::int32_t kNoPlace = 0x7FFFFFFF;
// The loops' lane counts: every processor runs kLanes, AVX-512 ones also kWideLanes (32-bit).
constexpr int kLanes = 8;
constexpr int kWideLanes = 16;
static_assert(kScanPadding >= kWideLanes - 1);

// kCount lanes of a scalar type: signed ones to compare, unsigned ones to add and multiply, which
// wrap instead of overflowing. Only lanes outside the triangle ever wrap, and their values are
// dropped.
template <typename Scalar, int kCount>
struct Lanes {
  static constexpr int kSize = kCount;
  using Unsigned = std::make_unsigned_t<Scalar>;
  typedef Scalar Signed __attribute__((vector_size(sizeof(Scalar) * kCount)));
  typedef Unsigned Word __attribute__((vector_size(sizeof(Scalar) * kCount)));
};

template <typename Word, typename Raw, std::size_t... k>
TERRA_INLINE Word Widen(Raw raw, std::index_sequence<k...>) {
  return Word{raw[k]...};
}

// The heights of one step, widened. Listed element by element, which the compiler turns into one
// widening load; its generic vector conversion does not.
template <typename L, typename Height>
TERRA_INLINE typename L::Word LoadHeights(const Height* at) {
  typedef Height Raw __attribute__((vector_size(sizeof(Height) * L::kSize)));
  Raw raw;
  std::memcpy(&raw, at, sizeof raw);
  return Widen<typename L::Word>(raw, std::make_index_sequence<L::kSize>());
}

template <typename Word>
TERRA_INLINE Word LaneNumbers() {
  Word numbers{};
  for (std::size_t k = 0; k < sizeof numbers / sizeof numbers[0]; ++k)
    numbers[k] = static_cast<decltype(numbers[0] + 0)>(k);
  return numbers;
}

template <typename Signed>
TERRA_INLINE Signed Larger(Signed x, Signed y) {
  return x > y ? x : y;
}

// |height * twiceArea - plane| of a step's points, or 0 where some edge function is negative. Both
// differences are formed and the larger taken; in lanes outside the triangle they may wrap, but
// those lanes are dropped.
template <typename Signed, typename Word>
TERRA_INLINE Signed OwnedError(Word scaled, Word plane, Word edge0, Word edge1, Word edge2) {
  const Signed error =
      Larger(std::bit_cast<Signed>(scaled - plane), std::bit_cast<Signed>(plane - scaled));
  return error & (std::bit_cast<Signed>(edge0 | edge1 | edge2) >= 0);
}

// Lane k against lane k ^ distance.
template <std::size_t kDistance, typename Signed, std::size_t... k>
TERRA_INLINE Signed LargerAcross(Signed v, std::index_sequence<k...>) {
  return Larger(v, __builtin_shufflevector(v, v, (k ^ kDistance)...));
}

// The largest value of all lanes, the same in every lane.
template <typename L>
TERRA_INLINE typename L::Signed AllLargest(typename L::Signed v) {
  constexpr auto lanes = std::make_index_sequence<L::kSize>();
  if constexpr (L::kSize > 8) v = LargerAcross<8>(v, lanes);
  v = LargerAcross<4>(v, lanes);
  v = LargerAcross<2>(v, lanes);
  return LargerAcross<1>(v, lanes);
}

// The lanes' record: per lane the largest error and the first place (an index or a row) with it.
template <typename L>
struct LaneRecord {
  using Signed = typename L::Signed;

  TERRA_INLINE void Take(Signed error, Signed place) {
    const Signed better = error > largest;
    largest = Larger(largest, error);
    first = better ? place : first;
  }

  // The largest error of all lanes and the first place with it; error 0 when every lane has 0.
  TERRA_INLINE void Agree(std::int64_t* error, std::int64_t* place) const {
    const Signed all = AllLargest<L>(largest);
    *error = all[0];
    // Lanes without the largest error drop out with a place after every other.
    const Signed places = largest == all ? first : Signed{} + kNoPlace;
    *place = -AllLargest<L>(-places)[0];
  }

  Signed largest{};
  Signed first{};
};

// The values of a step's points at the box's top-left corner: edge functions, plane and grid
// indices.
template <typename L>
struct BoxCorner {
  using Word = typename L::Word;
  using Unsigned = typename L::Unsigned;

  TERRA_INLINE BoxCorner(const TriangleTerms& t, std::int32_t width) {
    const Word lane = LaneNumbers<Word>();
    const auto at = [&](std::int64_t a, std::int64_t b, std::int64_t c) TERRA_INLINE_LAMBDA {
      return lane * static_cast<Unsigned>(a) + static_cast<Unsigned>(a * t.left + b * t.top + c);
    };
    edge0 = at(t.edgeA[0], t.edgeB[0], t.edgeC[0]);
    edge1 = at(t.edgeA[1], t.edgeB[1], t.edgeC[1]);
    edge2 = at(t.edgeA[2], t.edgeB[2], t.edgeC[2]);
    plane = at(t.planeX, t.planeY, t.plane0);
    index = lane + static_cast<Unsigned>(std::int64_t{t.top} * width + t.left);
  }

  Word edge0, edge1, edge2, plane, index;
};

template <typename L>
TERRA_INLINE BestPoint Found(const LaneRecord<L>& record) {
  std::int64_t error = 0, index = 0;
  record.Agree(&error, &index);
  if (error == 0) return {0, -1};
  return {error, static_cast<std::int32_t>(index)};
}

// The loops' bodies, for lanes L; each entry point below inlines one.

// One step a row; each row starts from the one above by the b terms.
template <typename Height, typename L>
TERRA_INLINE BestPoint ColumnLoop(const Height* heights, std::int32_t width,
                                  const TriangleTerms& t) {
  using Signed = typename L::Signed;
  using Unsigned = typename L::Unsigned;
  BoxCorner<L> row(t, width);
  const auto area = static_cast<Unsigned>(t.twiceArea);
  const auto down0 = static_cast<Unsigned>(t.edgeB[0]), down1 = static_cast<Unsigned>(t.edgeB[1]),
             down2 = static_cast<Unsigned>(t.edgeB[2]), planeDown = static_cast<Unsigned>(t.planeY);
  const auto indexDown = static_cast<Unsigned>(width);
  LaneRecord<L> record;
  const Height* at = heights + static_cast<std::int64_t>(t.top) * width + t.left;
  for (std::int32_t y = t.top; y <= t.bottom; ++y, at += width) {
    record.Take(
        OwnedError<Signed>(LoadHeights<L>(at) * area, row.plane, row.edge0, row.edge1, row.edge2),
        std::bit_cast<Signed>(row.index));
    row.edge0 += down0;
    row.edge1 += down1;
    row.edge2 += down2;
    row.plane += planeDown;
    row.index += indexDown;
  }
  return Found(record);
}

// Rows of several steps, each step a lane count of a terms along.
template <typename Height, typename L>
TERRA_INLINE BestPoint BoxLoop(const Height* heights, std::int32_t width, const TriangleTerms& t) {
  using Signed = typename L::Signed;
  using Word = typename L::Word;
  using Unsigned = typename L::Unsigned;
  constexpr int kStep = L::kSize;
  BoxCorner<L> row(t, width);
  const auto area = static_cast<Unsigned>(t.twiceArea);
  const auto down0 = static_cast<Unsigned>(t.edgeB[0]), down1 = static_cast<Unsigned>(t.edgeB[1]),
             down2 = static_cast<Unsigned>(t.edgeB[2]), planeDown = static_cast<Unsigned>(t.planeY);
  const auto across0 = static_cast<Unsigned>(t.edgeA[0] * kStep),
             across1 = static_cast<Unsigned>(t.edgeA[1] * kStep),
             across2 = static_cast<Unsigned>(t.edgeA[2] * kStep),
             planeAcross = static_cast<Unsigned>(t.planeX * kStep);
  LaneRecord<L> record;
  const Height* at = heights + static_cast<std::int64_t>(t.top) * width + t.left;
  for (std::int32_t y = t.top; y <= t.bottom; ++y, at += width) {
    Word edge0 = row.edge0, edge1 = row.edge1, edge2 = row.edge2, plane = row.plane,
         index = row.index;
    for (std::int32_t x = 0; x <= t.right - t.left; x += kStep) {
      record.Take(OwnedError<Signed>(LoadHeights<L>(at + x) * area, plane, edge0, edge1, edge2),
                  std::bit_cast<Signed>(index));
      edge0 += across0;
      edge1 += across1;
      edge2 += across2;
      plane += planeAcross;
      index += kStep;
    }
    row.edge0 += down0;
    row.edge1 += down1;
    row.edge2 += down2;
    row.plane += planeDown;
    row.index += static_cast<Unsigned>(width);
  }
  return Found(record);
}

// The places are rows here: a row's errors are first gathered into a row maximum, so the lanes'
// bookkeeping costs one step a row, and the first column with the largest error is then looked up
// in that one row.
template <typename Height, typename L>
TERRA_INLINE BestPoint SpanLoop(const Height* heights, std::int32_t width, const TriangleTerms& t,
                                std::int32_t y0, std::int32_t y1, const std::int32_t* first,
                                const std::int32_t* last) {
  using Signed = typename L::Signed;
  using Word = typename L::Word;
  using Unsigned = typename L::Unsigned;
  using Lane = decltype(Signed{}[0] + 0);
  constexpr int kStep = L::kSize;
  const Word lane = LaneNumbers<Word>();
  const auto area = static_cast<Unsigned>(t.twiceArea);
  const auto planeAcross = static_cast<Unsigned>(t.planeX * kStep);
  const Word planeLane = lane * static_cast<Unsigned>(t.planeX);

  LaneRecord<L> record;
  for (std::int32_t y = y0; y <= y1; ++y) {
    const std::int32_t from = first[y], to = last[y];
    if (from > to) continue;
    const Height* row = heights + static_cast<std::int64_t>(y) * width;
    Word plane = planeLane + static_cast<Unsigned>(t.planeX * from + t.planeY * y + t.plane0);
    // Lanes past the row's last column count as error 0.
    const Signed end = Signed{} + static_cast<Lane>(to - from);
    Signed column = std::bit_cast<Signed>(lane);
    Signed rowLargest{};
    for (std::int32_t x = from; x <= to; x += kStep) {
      const Word scaled = LoadHeights<L>(row + x) * area;
      const Signed error =
          Larger(std::bit_cast<Signed>(scaled - plane), std::bit_cast<Signed>(plane - scaled));
      rowLargest = Larger(rowLargest, error & (column <= end));
      plane += planeAcross;
      column += kStep;
    }
    record.Take(rowLargest, Signed{} + static_cast<Lane>(y));
  }

  std::int64_t error = 0, y = 0;
  record.Agree(&error, &y);
  if (error == 0) return {0, -1};
  const Height* row = heights + y * width;
  for (std::int32_t x = first[y]; x <= last[y]; ++x) {
    const std::int64_t difference = row[x] * t.twiceArea - (t.planeX * x + t.planeY * y + t.plane0);
    if ((difference < 0 ? -difference : difference) == error)
      return {error, static_cast<std::int32_t>(y * width + x)};
  }
  return {0, -1};  // not reached: the row holds the error
}

}  // namespace

bool WideLanes() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  return __builtin_cpu_supports("x86-64-v4");
#else
  return false;
#endif
}

template <typename Height, typename Lane>
TERRA_VECTOR_CLONES BestPoint ScanColumn(const Height* heights, std::int32_t width,
                                         const TriangleTerms& t) {
  return ColumnLoop<Height, Lanes<Lane, kLanes>>(heights, width, t);
}

template <typename Height, typename Lane>
TERRA_VECTOR_CLONES BestPoint ScanBox(const Height* heights, std::int32_t width,
                                      const TriangleTerms& t) {
  return BoxLoop<Height, Lanes<Lane, kLanes>>(heights, width, t);
}

template <typename Height, typename Lane>
TERRA_VECTOR_CLONES BestPoint ScanSpans(const Height* heights, std::int32_t width,
                                        const TriangleTerms& t, std::int32_t y0, std::int32_t y1,
                                        const std::int32_t* first, const std::int32_t* last) {
  return SpanLoop<Height, Lanes<Lane, kLanes>>(heights, width, t, y0, y1, first, last);
}

// Overloads rather than templates: the compiler builds a template's instances for the default
// instruction set, whatever the target its definition names.
#define TERRA_WIDE_SCAN_LOOPS(Height)                                                          \
  TERRA_WIDE BestPoint WideScanBox(const Height* heights, std::int32_t width,                  \
                                   const TriangleTerms& t) {                                   \
    return BoxLoop<Height, Lanes<std::int32_t, kWideLanes>>(heights, width, t);                \
  }                                                                                            \
  TERRA_WIDE BestPoint WideScanSpans(const Height* heights, std::int32_t width,                \
                                     const TriangleTerms& t, std::int32_t y0, std::int32_t y1, \
                                     const std::int32_t* first, const std::int32_t* last) {    \
    return SpanLoop<Height, Lanes<std::int32_t, kWideLanes>>(heights, width, t, y0, y1, first, \
                                                             last);                            \
  }
TERRA_WIDE_SCAN_LOOPS(std::uint8_t)
TERRA_WIDE_SCAN_LOOPS(std::uint16_t)

#define TERRA_SCAN_LOOPS(Height, Lane)                                                            \
  template BestPoint ScanColumn<Height, Lane>(const Height*, std::int32_t, const TriangleTerms&); \
  template BestPoint ScanBox<Height, Lane>(const Height*, std::int32_t, const TriangleTerms&);    \
  template BestPoint ScanSpans<Height, Lane>(const Height*, std::int32_t, const TriangleTerms&,   \
                                             std::int32_t, std::int32_t, const std::int32_t*,     \
                                             const std::int32_t*);
TERRA_SCAN_LOOPS(std::uint8_t, std::int32_t)
TERRA_SCAN_LOOPS(std::uint8_t, std::int64_t)
TERRA_SCAN_LOOPS(std::uint16_t, std::int32_t)
TERRA_SCAN_LOOPS(std::uint16_t, std::int64_t)

}  // namespace skyloom
