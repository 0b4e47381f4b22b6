// A binary max-heap of small integer items, each with its key stored beside it, that knows where
// each item sits: an item whose key changed is moved or removed in O(log n) without stale entries,
// and comparisons read the keys in the heap's own arrays, not scattered per-item data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skyloom {

// Key must provide a static bool Before(const Key&, const Key&): true when the first belongs
// nearer the top; a strict order among the keys in the heap.
template <typename Key>
class IndexedHeap {
 public:
  void Reserve(std::size_t items) {
    keys_.reserve(items);
    items_.reserve(items);
    position_.reserve(items);
  }

  bool empty() const { return items_.empty(); }
  // The first item and its key; the heap must not be empty.
  std::int32_t top() const { return items_.front(); }
  const Key& topKey() const { return keys_.front(); }

  // Adds the item with its key, or gives it the new key and moves it to its place.
  void Update(std::int32_t item, const Key& key) {
    if (static_cast<std::size_t>(item) >= position_.size())
      position_.resize(static_cast<std::size_t>(item) + 1, kAbsent);
    std::int32_t at = position_[item];
    if (at == kAbsent) {
      at = static_cast<std::int32_t>(items_.size());
      keys_.push_back(key);
      items_.push_back(item);
      SiftUp(at);
      return;
    }
    keys_[at] = key;
    if (!SiftUp(at)) SiftDown(at);
  }

  // Takes the item out if it is in.
  void Remove(std::int32_t item) {
    if (static_cast<std::size_t>(item) >= position_.size() || position_[item] == kAbsent) return;
    const std::int32_t at = position_[item];
    position_[item] = kAbsent;
    const Key lastKey = keys_.back();
    const std::int32_t lastItem = items_.back();
    keys_.pop_back();
    items_.pop_back();
    if (lastItem == item) return;
    keys_[at] = lastKey;
    items_[at] = lastItem;
    position_[lastItem] = at;
    if (!SiftUp(at)) SiftDown(at);
  }

 private:
  static constexpr std::int32_t kAbsent = -1;

  // Moves the entry at `at` up while it comes before its parent; true when it moved.
  bool SiftUp(std::int32_t at) {
    const Key key = keys_[at];
    const std::int32_t item = items_[at];
    const std::int32_t start = at;
    while (at > 0) {
      const std::int32_t parent = (at - 1) / 2;
      if (!Key::Before(key, keys_[parent])) break;
      Place(keys_[parent], items_[parent], at);
      at = parent;
    }
    Place(key, item, at);
    return at != start;
  }

  void SiftDown(std::int32_t at) {
    const Key key = keys_[at];
    const std::int32_t item = items_[at];
    const auto count = static_cast<std::int32_t>(items_.size());
    while (true) {
      std::int32_t child = 2 * at + 1;
      if (child >= count) break;
      if (child + 1 < count && Key::Before(keys_[child + 1], keys_[child])) ++child;
      if (!Key::Before(keys_[child], key)) break;
      Place(keys_[child], items_[child], at);
      at = child;
    }
    Place(key, item, at);
  }

  void Place(const Key& key, std::int32_t item, std::int32_t at) {
    keys_[at] = key;
    items_[at] = item;
    position_[item] = at;
  }

  std::vector<Key> keys_;
  std::vector<std::int32_t> items_;
  std::vector<std::int32_t> position_;  // per item: its place in the heap, or kAbsent
};

}  // namespace skyloom
