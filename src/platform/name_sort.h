#pragma once
// Sorting of many short names (a folder's entries) by their bytes as
// unsigned values, a prefix first: the order std::string compares in, but
// reached without a memcmp call per comparison. Each item's name is packed
// into two integers from its first 16 bytes; only items whose packed
// prefixes are equal (equal names, or names longer than 16 bytes) are
// compared in full.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vandrel::platform {

/// The first 16 bytes of `name` as two big-endian integers, zero-padded.
inline void pack_name_prefix(std::string_view name, uint64_t& high, uint64_t& low) {
  high = 0;
  low = 0;
  for (size_t i = 0; i < 16; ++i) {
    uint64_t byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
    if (i < 8) {
      high |= byte << (8 * (7 - i));
    } else {
      low |= byte << (8 * (15 - i));
    }
  }
}

/// Sorts `items` by `name_of(item)` in byte order; items of equal packed
/// prefixes are ordered by `full_less`, which must agree with that order.
template <class T, class NameOf, class FullLess>
void sort_by_name(std::vector<T>& items, NameOf name_of, FullLess full_less) {
  struct Key {
    uint64_t high, low;
    uint32_t index;
  };
  std::vector<Key> keys(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    pack_name_prefix(name_of(items[i]), keys[i].high, keys[i].low);
    keys[i].index = static_cast<uint32_t>(i);
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return full_less(items[a.index], items[b.index]);
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const Key& key : keys) sorted.push_back(std::move(items[key.index]));
  items = std::move(sorted);
}

}  // namespace vandrel::platform
