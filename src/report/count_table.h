#pragma once
// Counts of texts (areas, phrases, call signs), and their most counted ones.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vandrel::report {

/// A text and how often it was counted.
using Counted = std::pair<std::string, uint64_t>;

/// The different keys a table keeps: past them, a key not seen before is
/// counted only as not kept, so that no input makes a table large.
inline constexpr size_t kMaxKeys = 4096;

class CountTable {
 public:
  /// Counts `key` (its first `kSampleBytes`) once. Allocates only for a key
  /// not seen before.
  void add(std::string_view key);
  /// The `limit` most counted keys, most counted first, equal counts in byte
  /// order of their keys; all of them when `limit` is 0.
  std::vector<Counted> top(size_t limit) const;
  /// How often `key` was counted.
  uint64_t count(std::string_view key) const;
  /// How many different keys were counted.
  size_t distinct() const { return counts_.size(); }
  /// How many counts went to keys past the `kMaxKeys` kept.
  uint64_t not_kept() const { return not_kept_; }

 private:
  std::unordered_map<std::string, uint64_t> counts_;
  std::string scratch_;  // the key of a lookup, so that a lookup allocates nothing
  uint64_t not_kept_ = 0;
};

}  // namespace vandrel::report
