#pragma once
// Where an import writes, and how its work is kept or thrown away.
//
// A merge (the daily change files) writes into the served callbook in one
// transaction: lookups read the old data until it commits. A first import,
// and a replace (a full file, which makes the callbook exactly its calls),
// build a new file beside the callbook, `DB.import-XXXXXX`, and rename it
// into the callbook's place at the end, in one step: the server, which looks
// at the file at its path every second, switches to it, and a database file
// exists at the path only when it holds a whole callbook. Whatever ends an
// import before `finish` (a bad row, a full disk, a stop request), the
// callbook stays as it was and nothing of the import stays on the disk: the
// new file goes, and the pages a merge wrote into the log are cut off.

#include <memory>
#include <string>

#include "callbookd/callbook_store.h"

namespace vandrel::callbook {

class ImportTarget {
 public:
  /// Opens the callbook at `db` for a merge, or starts a new file beside
  /// it (`replace`, or no callbook yet). Raises when the file at `db` is no
  /// callbook (another program's database is never written to), and as
  /// `CallbookStore` does. Leftovers of a killed import are removed first.
  ImportTarget(std::string db, bool replace);
  ~ImportTarget();
  ImportTarget(const ImportTarget&) = delete;
  ImportTarget& operator=(const ImportTarget&) = delete;

  /// The store the rows go to, in a transaction.
  CallbookStore& store() { return *store_; }
  /// Whether the callbook will be exactly what this import stores.
  bool replaces() const { return !built_.empty(); }
  /// Commits, and switches a new file into the callbook's place.
  void finish();

  /// The prefix of the name of the new files beside `db`.
  static std::string build_prefix(const std::string& db) { return db + ".import-"; }

 private:
  void switch_in();

  std::string db_;
  std::string built_;  // the new file, while there is one
  std::unique_ptr<CallbookStore> store_;
};

}  // namespace vandrel::callbook
