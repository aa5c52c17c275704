#pragma once
// The database that `callbookd serve` answers from, kept fresh while it
// serves: opened again on SIGHUP, and when the file at its path is no longer
// the one opened (the sysop moved a new database into its place). While a
// new database cannot be opened, every call sign is answered as unknown and
// the opening is tried again with the next replacement or SIGHUP.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "callbookd/callbook_store.h"
#include "callbookd/figures.h"
#include "callbookd/server.h"

namespace vandrel::callbook {

class ServedCallbook {
 public:
  /// Opens the database at `path`. While an import is writing the database
  /// and it cannot be read yet, waits for it, saying so once on standard
  /// error. Raises as `CallbookStore` does otherwise.
  explicit ServedCallbook(std::string path);

  /// The name stored for `call`; nothing while no database could be opened.
  /// Counted as a lookup, a hit or a miss.
  std::optional<std::string> find(std::string_view call);
  /// The figures of the callbook served and of the lookups since the start.
  std::string figures();
  /// Runs `work`, whose finds read from one snapshot of the database (see
  /// `CallbookStore::read_together`).
  void read_together(const std::function<void()>& work);
  /// Opens the database again when `how` asks so, or when its file was
  /// replaced. Raises when the new one cannot be opened.
  void refresh(Refresh how);

 private:
  void open_store();

  std::string path_;
  std::unique_ptr<CallbookStore> store_;
  std::optional<FileIdentity> opened_;
  LookupCounts counts_;
};

}  // namespace vandrel::callbook
