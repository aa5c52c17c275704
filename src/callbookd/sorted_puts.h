#pragma once
// The rows of an import gathered and stored in the order of their call
// signs. The callbook's index takes rows in its own order several times
// faster than rows scattered over it (a ULS file is in the order of its
// licences), and the pages it writes are filled one after the other. A call
// sign given twice keeps the name given last, as storing row by row does.
// Memory stays bounded: a batch is stored when its text and its sort
// entries reach `kBatchBytes`; both are set aside at that size at the start
// (only what is used takes memory), so that neither is copied as it grows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "callbookd/callbook_store.h"

namespace vandrel::callbook {

class SortedPuts {
 public:
  /// The memory a batch may take before it is stored.
  static constexpr size_t kBatchBytes = 16 << 20;

  explicit SortedPuts(CallbookStore& store, size_t batch_bytes = kBatchBytes);
  SortedPuts(const SortedPuts&) = delete;
  SortedPuts& operator=(const SortedPuts&) = delete;

  /// Adds a row; it is stored by `flush`, or by an `add` that fills the batch.
  void add(std::string_view call, std::string_view name);
  /// Stores the rows gathered so far. Rows never flushed are not stored.
  void flush();

 private:
  // A row's text in `bytes_`: the size of its name (four bytes), its call
  // sign, its name.
  static constexpr size_t kSizeBytes = sizeof(uint32_t);
  struct Row {
    uint64_t key;        // the call sign's first eight bytes, for the sort
    uint32_t at;         // where the row's text starts in `bytes_`, in the order added
    uint32_t call_size;
  };
  std::string_view call_of(const Row& row) const {
    return std::string_view(bytes_).substr(row.at + kSizeBytes, row.call_size);
  }
  std::string_view name_of(const Row& row) const;
  // Stores the rows made ready, which point into `bytes_`.
  void put_ready();
  static constexpr size_t kRowsAPut = 256;

  CallbookStore& store_;
  size_t batch_bytes_;
  std::string bytes_;
  std::vector<Row> rows_;
  std::vector<CallbookStore::CallName> ready_;
};

}  // namespace vandrel::callbook
