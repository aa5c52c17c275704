/*
 * Tallies texts in a hash map bounded in key length and number of keys, and sorts a copy of it
 * when the most counted are asked for.
 */
#include "report/count_table.h"

#include <algorithm>

#include "report/sample_text.h"

namespace vandrel::report {

void CountTable::add(std::string_view key) {
  // A text of the logs counts by its first bytes, so that no line makes
  // the table large.
  scratch_.assign(key.substr(0, kSampleBytes));
  auto found = counts_.find(scratch_);
  if (found != counts_.end()) {
    ++found->second;
  } else if (counts_.size() < kMaxKeys) {
    counts_.emplace(scratch_, 1);
  } else {
    // `count` gives 0 for such a key; keys already in the table still count on.
    ++not_kept_;
  }
}

uint64_t CountTable::count(std::string_view key) const {
  // Cut as `add` cuts, or a longer key would never match its entry.
  auto found = counts_.find(std::string(key.substr(0, kSampleBytes)));
  return found == counts_.end() ? 0 : found->second;
}

std::vector<Counted> CountTable::top(size_t limit) const {
  std::vector<Counted> all(counts_.begin(), counts_.end());
  // Keys are unique, so the tie-break hides the map's order: a=3, b=5, c=3 with limit 2 gives b,
  // a.
  auto before = [](const Counted& a, const Counted& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  // A limit past the size would put `partial_sort`'s middle beyond the end.
  if (limit == 0 || limit >= all.size()) {
    std::sort(all.begin(), all.end(), before);
  } else {
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(limit), all.end(),
                      before);
    all.resize(limit);
  }
  return all;
}

}  // namespace vandrel::report
