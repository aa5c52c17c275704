#include "callbookd/sorted_puts.h"

#include <algorithm>
#include <cstring>

namespace vandrel::callbook {
namespace {

// The first eight bytes of a call sign as a number that orders as the bytes
// do (a shorter call sign is padded with zero bytes, which sort first, as
// the end of a string does).
uint64_t prefix_key(std::string_view call) {
  uint64_t key = 0;
  size_t size = std::min(call.size(), sizeof key);
  for (size_t i = 0; i < size; ++i) {
    key |= static_cast<uint64_t>(static_cast<unsigned char>(call[i])) << (56 - 8 * i);
  }
  return key;
}

}  // namespace

SortedPuts::SortedPuts(CallbookStore& store, size_t batch_bytes)
    : store_(store), batch_bytes_(batch_bytes) {
  bytes_.reserve(batch_bytes_);
  rows_.reserve(batch_bytes_ / sizeof(Row));
}

void SortedPuts::add(std::string_view call, std::string_view name) {
  size_t taken = bytes_.size() + rows_.size() * sizeof(Row);
  if (!rows_.empty() && taken + sizeof(Row) + kSizeBytes + call.size() + name.size() > batch_bytes_) {
    flush();
  }
  rows_.push_back({prefix_key(call), static_cast<uint32_t>(bytes_.size()),
                   static_cast<uint32_t>(call.size())});
  auto name_size = static_cast<uint32_t>(name.size());
  char size_bytes[sizeof name_size];
  std::memcpy(size_bytes, &name_size, sizeof name_size);
  bytes_.append(size_bytes, sizeof size_bytes);
  bytes_ += call;
  bytes_ += name;
}

std::string_view SortedPuts::name_of(const Row& row) const {
  uint32_t name_size = 0;
  std::memcpy(&name_size, bytes_.data() + row.at, sizeof name_size);
  return std::string_view(bytes_).substr(row.at + kSizeBytes + row.call_size, name_size);
}

void SortedPuts::put_ready() {
  store_.put_all(ready_);
  ready_.clear();
}

void SortedPuts::flush() {
  // Most call signs differ in their first eight bytes, which compare as one
  // number; the rest are compared only when those are equal. Equal call
  // signs stay in the order added, the last one to be stored.
  std::sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.call_size > 8 || b.call_size > 8) {
      int order = call_of(a).compare(call_of(b));
      if (order != 0) return order < 0;
    } else if (a.call_size != b.call_size) {
      return a.call_size < b.call_size;
    }
    return a.at < b.at;
  });
  // In the order of the call signs the rows' text is read all over the
  // batch: it is fetched a few rows ahead, so that the reads wait on memory
  // together rather than one after the other.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (i + kAhead < rows_.size()) __builtin_prefetch(bytes_.data() + rows_[i + kAhead].at);
    const Row& row = rows_[i];
    if (i + 1 < rows_.size()) {
      const Row& next = rows_[i + 1];
      if (next.key == row.key && call_of(next) == call_of(row)) continue;
    }
    ready_.push_back({call_of(row), name_of(row)});
    if (ready_.size() == kRowsAPut) put_ready();
  }
  put_ready();
  rows_.clear();
  bytes_.clear();
}

}  // namespace vandrel::callbook
