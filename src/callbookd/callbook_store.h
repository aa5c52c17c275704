#pragma once
// The callbook: an SQLite database of one table, `callbook(call, name)`,
// with the call sign as its primary key, so that every lookup is one
// indexed query. All values reach SQLite as bound parameters of prepared
// statements; no SQL is ever put together from data.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vandrel::callbook {

class CallbookStore {
 public:
  enum class Access {
    kLookup,  ///< read only; the database must exist and hold the table
    kImport,  ///< read and write; the database and its table are created
  };

  /// Opens the database at `path`. Raises error 53 when a database to look
  /// up in does not exist, 75 for any other failure of SQLite. A database
  /// opened for an import is put in write-ahead-log mode (lookups read on
  /// while it writes); one opened for lookups is only read.
  CallbookStore(const std::string& path, Access access);
  ~CallbookStore();
  CallbookStore(const CallbookStore&) = delete;
  CallbookStore& operator=(const CallbookStore&) = delete;

  /// The name stored for `call` (as stored: upper case), or nothing.
  std::optional<std::string> find(std::string_view call);
  /// Stores `name` for `call`, replacing a name stored before (`kImport` only).
  void put(std::string_view call, std::string_view name);
  /// A row to store.
  struct CallName {
    std::string_view call;
    std::string_view name;
  };
  /// Stores the rows as `put` would one after the other (`kImport` only),
  /// many in each statement; their text must stay in place until it returns.
  void put_all(std::span<const CallName> rows);
  /// The number of call signs stored.
  long long size();

  /// Whether an import (or another writer) is writing to the database at
  /// `path` right now.
  static bool writer_active(const std::string& path);

  /// Whether the database at `path` may be a callbook in the making: it
  /// holds no table yet (a new database whose first import has not made its
  /// table), it holds the callbook's table by now, or it is locked for a
  /// moment (an import turning it to write-ahead logging).
  static bool may_be_in_the_making(const std::string& path);

  /// Runs `work`, whose lookups then read from one snapshot of the database
  /// (`kLookup`): one read transaction begun and ended for all of them, in
  /// place of one a lookup, which costs SQLite its locks and looks at the
  /// log's files each time. Without a snapshot (the database busy) the
  /// lookups read as they would alone.
  void read_together(const std::function<void()>& work);

  /// Starts a transaction: puts until `commit` are made all at once, or not
  /// at all when the store is destroyed first.
  void begin();
  void commit();

 private:
  struct CloseDb {
    void operator()(sqlite3* db) const;
  };
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

  /// How long an import waits for another one to finish, and a lookup for
  /// a moment when the database cannot be read.
  static constexpr int kImportWaitMs = 10'000;
  static constexpr int kLookupWaitMs = 500;
  /// The rows `put_all` stores with one statement.
  static constexpr size_t kRowsAPut = 64;

  void open(Access access);
  std::string text_of(const char* sql);
  void exec(const char* sql);
  Statement prepare(const char* sql);
  [[noreturn]] void fail(std::string_view what);

  std::string path_;
  std::unique_ptr<sqlite3, CloseDb> db_;  // declared before the statements: closed last
  Statement find_;
  Statement begin_reading_;
  Statement end_reading_;
  Statement put_;
  Statement put_many_;
  bool in_transaction_ = false;
};

}  // namespace vandrel::callbook
