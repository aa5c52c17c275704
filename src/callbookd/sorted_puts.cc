#include "callbookd/sorted_puts.h"

#include <algorithm>

namespace vandrel::callbook {

void SortedPuts::add(std::string_view call, std::string_view name) {
  if (bytes_.size() + call.size() + name.size() > batch_bytes_) flush();
  rows_.push_back({static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(name.size()),
                   static_cast<uint32_t>(call.size())});
  bytes_ += call;
  bytes_ += name;
}

void SortedPuts::flush() {
  // Equal call signs stay in the order added, the last one to be stored.
  std::sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) {
    int order = call_of(a).compare(call_of(b));
    return order != 0 ? order < 0 : a.at < b.at;
  });
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (i + 1 < rows_.size() && call_of(rows_[i + 1]) == call_of(rows_[i])) continue;
    const Row& row = rows_[i];
    store_.put(call_of(row), std::string_view(bytes_).substr(row.at + row.call_size, row.name_size));
  }
  rows_.clear();
  bytes_.clear();
}

}  // namespace vandrel::callbook
