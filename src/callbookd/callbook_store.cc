#include "callbookd/callbook_store.h"

#include <sqlite3.h>

#include "platform/error.h"

namespace vandrel::callbook {
namespace {

// Resets a statement after use, whichever way the use ends, so that it
// holds no read lock between lookups.
class Reset {
 public:
  explicit Reset(sqlite3_stmt* statement) : statement_(statement) {}
  ~Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Reset(const Reset&) = delete;
  Reset& operator=(const Reset&) = delete;

 private:
  sqlite3_stmt* statement_;
};

void bind_text(sqlite3_stmt* statement, int index, std::string_view value) {
  sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                    SQLITE_TRANSIENT);
}

// Binds text that outlives the statement's run without copying it. Both of
// the put's parameters are bound anew before every run.
void bind_text_in_place(sqlite3_stmt* statement, int index, std::string_view value) {
  sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}

}  // namespace

void CallbookStore::CloseDb::operator()(sqlite3* db) const { sqlite3_close(db); }
void CallbookStore::Finalize::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

CallbookStore::CallbookStore(const std::string& path, Access access) : path_(path) {
  open(access);
  if (access == Access::kImport) {
    // Write-ahead logging lets lookups go on reading the data as it was
    // while an import writes, and see the new data at its commit. The mode
    // stays with the file.
    std::string mode = text_of("PRAGMA journal_mode = WAL");
    if (mode != "wal") fail("cannot switch to write-ahead logging");
    exec("PRAGMA synchronous = NORMAL");
    // The table is made in a transaction of its own, so that a server
    // started during the first import finds a callbook (empty until then).
    exec("CREATE TABLE IF NOT EXISTS callbook (call TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL)"
         " WITHOUT ROWID");
    put_ = prepare(
        "INSERT INTO callbook (call, name) VALUES (?1, ?2)"
        " ON CONFLICT (call) DO UPDATE SET name = excluded.name");
    // The same for many rows in one run of a statement: the run's costs
    // (its cursor opened and closed, the statement's start and end) are paid
    // once for all of them instead of once a row.
    std::string many = "INSERT INTO callbook (call, name) VALUES (?, ?)";
    for (size_t i = 1; i < kRowsAPut; ++i) many += ", (?, ?)";
    many += " ON CONFLICT (call) DO UPDATE SET name = excluded.name";
    put_many_ = prepare(many.c_str());
  } else {
    exec("PRAGMA query_only = ON");
    begin_reading_ = prepare("BEGIN");
    end_reading_ = prepare("COMMIT");
  }
  find_ = prepare("SELECT name FROM callbook WHERE call = ?1");
}

void CallbookStore::open(Access access) {
  // A server opens the file for writing where it may, so that it can keep
  // the shared memory of the log and tidy the log up when it closes; read
  // only where it may not.
  const int flags[] = {
      // An import's connection is used by one thread alone: it needs no locks.
      access == Access::kLookup
          ? SQLITE_OPEN_READWRITE
          : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
      access == Access::kLookup ? SQLITE_OPEN_READONLY : 0,
  };
  int status = SQLITE_CANTOPEN;
  for (int flag : flags) {
    if (flag == 0) break;
    sqlite3* db = nullptr;
    status = sqlite3_open_v2(path_.c_str(), &db, flag, nullptr);
    db_.reset(db);  // SQLite hands back a handle even when the open fails
    if (status == SQLITE_OK) break;
  }
  if (status == SQLITE_CANTOPEN && access == Access::kLookup) {
    throw Error(kFileNotFound, path_ + ": no such database");
  }
  if (status != SQLITE_OK) fail("cannot open the database");
  // An import waits for another import to finish; a lookup waits a little
  // for the rare moment the log is being set up.
  sqlite3_busy_timeout(db_.get(), access == Access::kImport ? kImportWaitMs : kLookupWaitMs);
}

std::string CallbookStore::text_of(const char* sql) {
  Statement statement = prepare(sql);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) fail(sql);
  auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  return text ? text : "";
}

bool CallbookStore::writer_active(const std::string& path) {
  sqlite3* raw = nullptr;
  int status = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  std::unique_ptr<sqlite3, CloseDb> db(raw);
  if (status != SQLITE_OK) return false;
  status = sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (status == SQLITE_OK) sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  return status == SQLITE_BUSY;
}

bool CallbookStore::may_be_in_the_making(const std::string& path) {
  sqlite3* raw = nullptr;
  int status = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, CloseDb> db(raw);
  if (status != SQLITE_OK) return false;
  auto busy = [](int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; };
  sqlite3_stmt* statement = nullptr;
  status = sqlite3_prepare_v2(db.get(),
                              "SELECT count(*), count(*) FILTER (WHERE name = 'callbook') FROM sqlite_master",
                              -1, &statement, nullptr);
  if (status != SQLITE_OK) return busy(status);
  std::unique_ptr<sqlite3_stmt, Finalize> tables(statement);
  status = sqlite3_step(tables.get());
  if (status != SQLITE_ROW) return busy(status);
  return sqlite3_column_int(tables.get(), 0) == 0 || sqlite3_column_int(tables.get(), 1) == 1;
}

CallbookStore::~CallbookStore() {
  if (in_transaction_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void CallbookStore::fail(std::string_view what) {
  std::string detail = path_ + ": " + std::string(what);
  if (db_) detail += std::string(": ") + sqlite3_errmsg(db_.get());
  throw Error(kPathFileAccessError, detail);
}

void CallbookStore::exec(const char* sql) {
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
}

CallbookStore::Statement CallbookStore::prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  int status = sqlite3_prepare_v2(db_.get(), sql, -1, &statement, nullptr);
  if (status == SQLITE_BUSY) fail("the database is busy");
  if ((status & 0xFF) == SQLITE_READONLY) {
    fail("cannot read it in write-ahead-log mode without the right to write its folder "
         "(for its -wal and -shm files)");
  }
  if (status != SQLITE_OK) fail("not a callbook database");
  return Statement(statement);
}

std::optional<std::string> CallbookStore::find(std::string_view call) {
  Reset reset(find_.get());
  bind_text(find_.get(), 1, call);
  int status = sqlite3_step(find_.get());
  if (status == SQLITE_DONE) return std::nullopt;
  if (status != SQLITE_ROW) fail("lookup failed");
  auto text = reinterpret_cast<const char*>(sqlite3_column_text(find_.get(), 0));
  int size = sqlite3_column_bytes(find_.get(), 0);
  return std::string(text ? text : "", static_cast<size_t>(size));
}

void CallbookStore::put_all(std::span<const CallName> rows) {
  if (!put_many_) throw Error(kPermissionDenied, path_ + ": opened for lookups only");
  while (rows.size() >= kRowsAPut) {
    for (size_t i = 0; i < kRowsAPut; ++i) {
      bind_text_in_place(put_many_.get(), static_cast<int>(2 * i + 1), rows[i].call);
      bind_text_in_place(put_many_.get(), static_cast<int>(2 * i + 2), rows[i].name);
    }
    int status = sqlite3_step(put_many_.get());
    sqlite3_reset(put_many_.get());
    if (status != SQLITE_DONE) fail("cannot store a call sign");
    rows = rows.subspan(kRowsAPut);
  }
  for (const CallName& row : rows) put(row.call, row.name);
}

void CallbookStore::put(std::string_view call, std::string_view name) {
  if (!put_) throw Error(kPermissionDenied, path_ + ": opened for lookups only");
  bind_text_in_place(put_.get(), 1, call);
  bind_text_in_place(put_.get(), 2, name);
  int status = sqlite3_step(put_.get());
  sqlite3_reset(put_.get());
  if (status != SQLITE_DONE) fail("cannot store a call sign");
}

long long CallbookStore::size() {
  Statement count = prepare("SELECT count(*) FROM callbook");
  if (sqlite3_step(count.get()) != SQLITE_ROW) fail("cannot count the call signs");
  return sqlite3_column_int64(count.get(), 0);
}

void CallbookStore::read_together(const std::function<void()>& work) {
  bool together = begin_reading_ && sqlite3_step(begin_reading_.get()) == SQLITE_DONE;
  if (begin_reading_) sqlite3_reset(begin_reading_.get());
  // The snapshot ends however the work ends: an open read transaction would
  // keep the log from being emptied after the next import.
  struct End {
    sqlite3_stmt* statement;
    ~End() {
      if (!statement) return;
      sqlite3_step(statement);
      sqlite3_reset(statement);
    }
  } end{together ? end_reading_.get() : nullptr};
  work();
}

void CallbookStore::begin() {
  if (sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail("cannot start the import (is another import writing to it?)");
  }
  in_transaction_ = true;
}

void CallbookStore::commit() {
  exec("COMMIT");
  in_transaction_ = false;
  // The log goes back into the database file and is emptied, so that no
  // copy of the old pages stays beside the file (a sysop may move a new
  // database into the place of the one being served). Readers in the middle
  // of a lookup may keep it from being emptied; the next commit does it.
  sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

}  // namespace vandrel::callbook
