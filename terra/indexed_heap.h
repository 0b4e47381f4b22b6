// A four-way max-heap of entries for small integer items that knows where each item sits: an item
// whose entry changed is moved or removed in O(log n) without stale entries, and comparisons read
// the entries in the heap's own array, not scattered per-item data.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace skyloom {

// Entry must be 16 bytes with a member function `std::int32_t item() const`. Order is a function
// object; order(x, y) is true when x belongs nearer the top, a strict order among the entries in
// the heap.
//
// Four children to a parent halve the levels an entry passes on its way down compared with two,
// and with 16-byte entries in a 64-byte aligned array, entry i kept in slot i + 3, the four
// children 4i + 1 .. 4i + 4 of every entry share one cache line: a heap of tens of thousands of
// triangles outgrows the fast caches, and each level down costs one line instead of two.
template <typename Entry, typename Order>
class IndexedHeap {
 public:
  explicit IndexedHeap(Order order = Order()) : order_(order) {}

  void Reserve(std::size_t items) {
    if (items > capacity_) Grow(items);
    position_.reserve(items);
  }

  bool empty() const { return size_ == 0; }
  // The first entry; the heap must not be empty.
  const Entry& top() const { return At(0); }

  // Adds the entry for entry.item(), or replaces that item's entry and moves it to its place.
  void Update(const Entry& entry) {
    const auto item = static_cast<std::size_t>(entry.item());
    if (item >= position_.size()) position_.resize(item + 1, kAbsent);
    std::int32_t at = position_[item];
    if (at == kAbsent) {
      if (size_ == capacity_) Grow(std::max<std::size_t>(2 * capacity_, 64));
      at = static_cast<std::int32_t>(size_++);
      At(at) = entry;
      SiftUp(at);
      return;
    }
    At(at) = entry;
    if (!SiftUp(at)) SiftDown(at);
  }

  // Takes the item out if it is in.
  void Remove(std::int32_t item) {
    if (static_cast<std::size_t>(item) >= position_.size() || position_[item] == kAbsent) return;
    const std::int32_t at = position_[item];
    position_[item] = kAbsent;
    const Entry last = At(static_cast<std::int32_t>(--size_));
    if (last.item() == item) return;
    Place(last, at);
    if (!SiftUp(at)) SiftDown(at);
  }

 private:
  static constexpr std::int32_t kAbsent = -1;
  static constexpr std::int32_t kArity = 4;
  static constexpr std::size_t kSkip = kArity - 1;
  static constexpr std::align_val_t kLine{64};
  static_assert(sizeof(Entry) * kArity == 64);

  struct FreeSlots {
    void operator()(Entry* slots) const { ::operator delete[](slots, kLine); }
  };

  Entry& At(std::int32_t at) { return slots_[static_cast<std::size_t>(at) + kSkip]; }
  const Entry& At(std::int32_t at) const { return slots_[static_cast<std::size_t>(at) + kSkip]; }

  void Grow(std::size_t capacity) {
    std::unique_ptr<Entry[], FreeSlots> slots(
        static_cast<Entry*>(::operator new[]((capacity + kSkip) * sizeof(Entry), kLine)));
    if (size_ > 0) std::copy(&At(0), &At(0) + size_, slots.get() + kSkip);
    slots_ = std::move(slots);
    capacity_ = capacity;
  }

  // Moves the entry at `at` up while it comes before its parent; true when it moved.
  bool SiftUp(std::int32_t at) {
    const Entry entry = At(at);
    const std::int32_t start = at;
    while (at > 0) {
      const std::int32_t parent = (at - 1) / kArity;
      if (!order_(entry, At(parent))) break;
      Place(At(parent), at);
      at = parent;
    }
    Place(entry, at);
    return at != start;
  }

  void SiftDown(std::int32_t at) {
    const Entry entry = At(at);
    const auto count = static_cast<std::int32_t>(size_);
    while (true) {
      const std::int32_t first = kArity * at + 1;
      if (first >= count) break;
      // The first of the children, chosen without branches: which one comes first is a coin
      // toss the processor cannot predict.
      std::int32_t child = first;
      if (first + kArity <= count) {
        const std::int32_t left = first + order_(At(first + 1), At(first));
        const std::int32_t right = first + 2 + order_(At(first + 3), At(first + 2));
        child = order_(At(right), At(left)) ? right : left;
      } else {
        for (std::int32_t other = first + 1; other < count; ++other)
          child = order_(At(other), At(child)) ? other : child;
      }
      if (!order_(At(child), entry)) break;
      Place(At(child), at);
      at = child;
    }
    Place(entry, at);
  }

  void Place(const Entry& entry, std::int32_t at) {
    At(at) = entry;
    position_[entry.item()] = at;
  }

  Order order_;
  std::unique_ptr<Entry[], FreeSlots> slots_;  // kSkip unused slots, then the entries
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::vector<std::int32_t> position_;  // per item: its place in the heap, or kAbsent
};

}  // namespace skyloom
