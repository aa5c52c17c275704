#pragma once
// The callbook: an SQLite database of two tables. `callbook(call, name,
// import)` holds the call signs, the call sign its primary key, so that every
// lookup is one indexed query; an empty name is a call held without a name
// (its licence names no first name). `callbook_imports` records every file
// imported: when, which file, how many rows, whether the import replaced the
// callbook or merged into it; each call sign names the import that stored it
// last. All values reach SQLite as bound parameters of prepared statements;
// no SQL is ever put together from data.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "callbookd/file_identity.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vandrel::callbook {

/// One file of an import as recorded.
struct ImportRecord {
  long long id = 0;
  long long run = 0;      ///< the files of one `callbookd import` share it
  std::string time;       ///< UTC, "2026-12-31 22:05:01"
  std::string file;
  std::string format;     ///< "csv" or "uls"
  long long rows = 0;     ///< rows stored from the file
  bool replaced = false;  ///< the import replaced the callbook (else merged)
};

/// The calls held, and how many of them with a name.
struct Held {
  long long calls = 0;
  long long named = 0;
};

class CallbookStore {
 public:
  enum class Access {
    kLookup,  ///< read only; the database must exist and hold the table
    kImport,  ///< read and write into an existing callbook, in write-ahead-log mode
    kBuild,   ///< a new file made for an import, written without a journal
    kInspect, ///< read only, a database of no table too (for `inspect`)
  };

  /// What a file at the path of a callbook holds.
  enum class Found {
    kNothing,   ///< no file
    kNoTables,  ///< a database of no table (an empty file too)
    kCallbook,
  };
  /// Looks at the file at `path` without changing it. Raises error 58 when
  /// it is no SQLite database or holds anything besides a callbook (another
  /// program's tables).
  static Found inspect(const std::string& path);

  /// Opens the database at `path`. Raises error 53 when a database to look
  /// up in does not exist, 61 when the disk is full, 75 for any other
  /// failure of SQLite. `kBuild` makes a new file (which must not exist)
  /// with empty tables; `kImport` opens one that `inspect` found a callbook.
  CallbookStore(const std::string& path, Access access);
  ~CallbookStore();
  CallbookStore(const CallbookStore&) = delete;
  CallbookStore& operator=(const CallbookStore&) = delete;

  /// The name stored for `call` (as stored: upper case), or nothing; empty
  /// for a call held without a name.
  std::optional<std::string> find(std::string_view call);
  /// The name stored for `call` and the import that stored it (nothing for
  /// a row stored before imports were recorded).
  struct Entry {
    std::string name;
    std::optional<ImportRecord> from;
  };
  std::optional<Entry> entry(std::string_view call);

  /// Records a file about to be imported and makes it the import of the
  /// rows stored until the next one (`kImport`, `kBuild`, in a transaction).
  void start_file(const std::string& file, const std::string& format, bool replaced);
  /// The rows stored from the file started last.
  void finish_file(long long rows);

  /// Stores `name` for `call`, replacing a name stored before.
  void put(std::string_view call, std::string_view name);
  /// A row to store.
  struct CallName {
    std::string_view call;
    std::string_view name;
  };
  /// Stores the rows as `put` would one after the other, many in each
  /// statement; their text must stay in place until it returns.
  void put_all(std::span<const CallName> rows);

  /// The calls held.
  Held held();
  /// The files of the last import, in their order; empty before the first
  /// recorded one.
  std::vector<ImportRecord> last_import();
  /// The number of the next import, one past every import this database
  /// recorded (a callbook built to replace another one carries on its
  /// numbers).
  long long next_run();
  /// Numbers the imports of a new file from `run` on (`kBuild`).
  void carry_on_runs(long long run) { run_ = run; }

  /// Opens the database at `path` and closes it again, which removes the
  /// files of its log when no one else has it open.
  static void tidy_log_files(const std::string& path);

  /// Whether an import (or another writer) is writing to the database at
  /// `path` right now.
  static bool writer_active(const std::string& path);

  /// Whether the database at `path` may be a callbook in the making: it
  /// holds no table yet, it holds the callbook's table by now, or it is
  /// locked for a moment (an import turning it to write-ahead logging).
  static bool may_be_in_the_making(const std::string& path);

  /// Runs `work`, whose lookups then read from one snapshot of the database
  /// (`kLookup`): one read transaction begun and ended for all of them, in
  /// place of one a lookup, which costs SQLite its locks and looks at the
  /// log's files each time. Without a snapshot (the database busy) the
  /// lookups read as they would alone.
  void read_together(const std::function<void()>& work);

  /// Starts a transaction: puts until `commit` are made all at once, or not
  /// at all when the store is destroyed first. For `kImport` the file at
  /// the path must still be the one opened (see `still_at_path`; else
  /// error 75).
  void begin();
  /// Whether the file at the path is still the one opened (`kImport`): a
  /// replace may have switched another one in while this import waited for
  /// the lock, and what it would write then would go to the file put aside.
  bool still_at_path() const;
  void commit();
  /// Turns a database just built (committed) to write-ahead logging, which
  /// it keeps when it is served.
  void switch_to_log();

  /// Takes the write lock of the database and empties its log (`kImport`):
  /// while it is held, no other import can write to it, and the log beside
  /// it holds nothing that could be taken for another database's. Raises
  /// when the log cannot be emptied (a reader holds it for long).
  void hold_with_empty_log();
  /// Ends `hold_with_empty_log`.
  void release();

  /// On closing, leaves the files of the log beside the path alone: the
  /// file at the path was replaced, and they belong to the new one now.
  void leave_log_files_on_close();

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
  void make_tables();
  void bring_tables_up_to_date();
  void prepare_puts();
  bool has_import_column();
  bool has_import_table();
  std::string text_of(const char* sql);
  void exec(const char* sql);
  Statement prepare(const char* sql);
  [[noreturn]] void fail(std::string_view what);
  void tidy_after_failure();

  std::string path_;
  Access access_;
  std::unique_ptr<sqlite3, CloseDb> db_;  // declared before the statements: closed last
  Statement find_;
  Statement begin_reading_;
  Statement end_reading_;
  Statement put_;
  Statement put_many_;
  bool in_transaction_ = false;
  long long run_ = 0;
  long long import_id_ = 0;
  std::optional<FileIdentity> opened_;
};

}  // namespace vandrel::callbook
