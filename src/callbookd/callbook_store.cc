#include "callbookd/callbook_store.h"

#include <sqlite3.h>

#include <filesystem>

#include "callbookd/file_identity.h"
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

// Binds text that outlives the statement's run without copying it. The
// put's parameters are bound anew before every run.
void bind_text_in_place(sqlite3_stmt* statement, int index, std::string_view value) {
  sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}

std::string column_text(sqlite3_stmt* statement, int column) {
  auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  int size = sqlite3_column_bytes(statement, column);
  return std::string(text ? text : "", static_cast<size_t>(size));
}

bool busy(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }

constexpr const char* kCallbookTable =
    "CREATE TABLE callbook (call TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, import INTEGER)"
    " WITHOUT ROWID";
constexpr const char* kImportsTable =
    "CREATE TABLE callbook_imports (id INTEGER PRIMARY KEY, run INTEGER NOT NULL,"
    " time TEXT NOT NULL, file TEXT NOT NULL, format TEXT NOT NULL, rows INTEGER NOT NULL,"
    " replaced INTEGER NOT NULL)";
constexpr const char* kImportColumns = "id, run, time, file, format, rows, replaced";

ImportRecord import_record(sqlite3_stmt* statement, int first) {
  ImportRecord record;
  record.id = sqlite3_column_int64(statement, first);
  record.run = sqlite3_column_int64(statement, first + 1);
  record.time = column_text(statement, first + 2);
  record.file = column_text(statement, first + 3);
  record.format = column_text(statement, first + 4);
  record.rows = sqlite3_column_int64(statement, first + 5);
  record.replaced = sqlite3_column_int(statement, first + 6) != 0;
  return record;
}

}  // namespace

void CallbookStore::CloseDb::operator()(sqlite3* db) const { sqlite3_close(db); }
void CallbookStore::Finalize::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

CallbookStore::Found CallbookStore::inspect(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return Found::kNothing;
  CallbookStore store(path, Access::kInspect);
  return store.find_ ? Found::kCallbook : Found::kNoTables;
}

CallbookStore::CallbookStore(const std::string& path, Access access)
    : path_(path), access_(access) {
  if (access == Access::kBuild && file_identity(path_)) {
    throw Error(kFileAlreadyExists, path_ + ": exists already");
  }
  open(access);
  if (access == Access::kBuild) {
    // A file of its own until it is complete: a failure throws it away,
    // so it needs neither a journal nor the writes of one.
    exec("PRAGMA journal_mode = OFF");
    exec("PRAGMA synchronous = NORMAL");
    make_tables();
  } else {
    exec("PRAGMA query_only = ON");
    // Nothing but a callbook may be written to: a file of another program
    // is left as it is, its log mode included.
    Statement objects = prepare(
        "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    std::string foreign;
    bool callbook = false;
    for (int status; (status = sqlite3_step(objects.get())) != SQLITE_DONE;) {
      if (status != SQLITE_ROW) fail("cannot read its tables");
      std::string type = column_text(objects.get(), 0), name = column_text(objects.get(), 1);
      if (type == "table" && name == "callbook") {
        callbook = true;
      } else if (type != "table" || name != "callbook_imports") {
        foreign += (foreign.empty() ? "" : ", ") + type + " " + name;
      }
    }
    if (callbook) {
      Statement columns = prepare("SELECT name FROM pragma_table_info('callbook')");
      int known = 0;
      while (sqlite3_step(columns.get()) == SQLITE_ROW) {
        std::string column = column_text(columns.get(), 0);
        if (column == "call" || column == "name") {
          ++known;
        } else if (column != "import") {
          foreign += (foreign.empty() ? "" : ", ") + std::string("column callbook.") + column;
        }
      }
      if (known != 2) foreign += (foreign.empty() ? "" : ", ") + std::string("table callbook of other columns");
    }
    // Lookups only read: they take a callbook among other tables too.
    if (!foreign.empty() && access != Access::kLookup) {
      throw Error(kFileAlreadyExists, path_ + ": holds what is no callbook's (" + foreign +
                                          "); it belongs to another program and was left as it is");
    }
    if (!callbook && access == Access::kInspect) return;
    if (!callbook) throw Error(kPathFileAccessError, path_ + ": holds no callbook");
    if (access == Access::kImport) {
      exec("PRAGMA query_only = OFF");
      // Write-ahead logging lets lookups go on reading the data as it was
      // while an import writes, and see the new data at its commit. The
      // mode stays with the file. A log left long by a failure is cut back
      // to nothing when it is next emptied.
      std::string mode = text_of("PRAGMA journal_mode = WAL");
      if (mode != "wal") fail("cannot switch to write-ahead logging");
      exec("PRAGMA synchronous = NORMAL");
      exec("PRAGMA journal_size_limit = 0");
      opened_ = file_identity(path_);
    } else {
      begin_reading_ = prepare("BEGIN");
      end_reading_ = prepare("COMMIT");
    }
  }
  find_ = prepare("SELECT name FROM callbook WHERE call = ?1");
}

void CallbookStore::open(Access access) {
  // A server opens the file for writing where it may, so that it can keep
  // the shared memory of the log and tidy the log up when it closes; read
  // only where it may not.
  const int flags[] = {
      // An import's connection is used by one thread alone: it needs no locks.
      access == Access::kLookup || access == Access::kInspect ? SQLITE_OPEN_READWRITE
      : access == Access::kBuild
          ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
          : SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
      access == Access::kLookup || access == Access::kInspect ? SQLITE_OPEN_READONLY : 0,
  };
  int status = SQLITE_CANTOPEN;
  for (int flag : flags) {
    if (flag == 0) break;
    sqlite3* db = nullptr;
    status = sqlite3_open_v2(path_.c_str(), &db, flag, nullptr);
    db_.reset(db);  // SQLite hands back a handle even when the open fails
    if (status == SQLITE_OK) break;
  }
  if (status == SQLITE_CANTOPEN && (access == Access::kLookup || access == Access::kInspect)) {
    throw Error(kFileNotFound, path_ + ": no such database");
  }
  if (status != SQLITE_OK) fail("cannot open the database");
  // An import waits for another import to finish; a lookup waits a little
  // for the rare moment the log is being set up.
  sqlite3_busy_timeout(db_.get(), access == Access::kLookup ? kLookupWaitMs : kImportWaitMs);
}

void CallbookStore::make_tables() {
  exec(kCallbookTable);
  exec(kImportsTable);
}

bool CallbookStore::has_import_column() {
  if (!find_) return false;
  Statement columns = prepare("SELECT count(*) FROM pragma_table_info('callbook') WHERE name = 'import'");
  return sqlite3_step(columns.get()) == SQLITE_ROW && sqlite3_column_int(columns.get(), 0) == 1;
}

bool CallbookStore::has_import_table() {
  Statement tables = prepare(
      "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'callbook_imports'");
  return sqlite3_step(tables.get()) == SQLITE_ROW && sqlite3_column_int(tables.get(), 0) == 1;
}

// A callbook of an earlier version holds calls and names alone: it gets the
// record of its imports, in the import's own transaction.
void CallbookStore::bring_tables_up_to_date() {
  if (!has_import_column()) exec("ALTER TABLE callbook ADD COLUMN import INTEGER");
  if (!has_import_table()) exec(kImportsTable);
}

void CallbookStore::prepare_puts() {
  put_ = prepare(
      "INSERT INTO callbook (call, name, import) VALUES (?2, ?3, ?1)"
      " ON CONFLICT (call) DO UPDATE SET name = excluded.name, import = excluded.import");
  // The same for many rows in one run of a statement: the run's costs
  // (its cursor opened and closed, the statement's start and end) are paid
  // once for all of them instead of once a row.
  std::string many = "INSERT INTO callbook (call, name, import) VALUES (?2, ?3, ?1)";
  for (size_t i = 1; i < kRowsAPut; ++i) {
    many += ", (?" + std::to_string(2 * i + 2) + ", ?" + std::to_string(2 * i + 3) + ", ?1)";
  }
  many += " ON CONFLICT (call) DO UPDATE SET name = excluded.name, import = excluded.import";
  put_many_ = prepare(many.c_str());
}

std::string CallbookStore::text_of(const char* sql) {
  Statement statement = prepare(sql);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) fail(sql);
  return column_text(statement.get(), 0);
}

void CallbookStore::tidy_log_files(const std::string& path) {
  sqlite3* raw = nullptr;
  int status = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  std::unique_ptr<sqlite3, CloseDb> db(raw);
  if (status == SQLITE_OK) sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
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
  if (in_transaction_) tidy_after_failure();
}

// An import that fails leaves the database as it was, and its log as short
// as it was: the pages the import wrote into the log are cut off, so that a
// full disk gets its room back at once rather than at the next import.
void CallbookStore::tidy_after_failure() {
  sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  in_transaction_ = false;
  if (access_ == Access::kImport) {
    sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }
}

void CallbookStore::fail(std::string_view what) {
  std::string detail = path_ + ": " + std::string(what);
  int code = SQLITE_OK;
  if (db_) {
    detail += std::string(": ") + sqlite3_errmsg(db_.get());
    code = sqlite3_errcode(db_.get()) & 0xFF;
  }
  throw Error(code == SQLITE_FULL ? kDiskFull : kPathFileAccessError, detail);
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
  if ((status & 0xFF) == SQLITE_NOTADB) {
    throw Error(kFileAlreadyExists, path_ + ": is no SQLite database, no callbook; it was left as it is");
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
  return column_text(find_.get(), 0);
}

std::optional<CallbookStore::Entry> CallbookStore::entry(std::string_view call) {
  if (!has_import_column() || !has_import_table()) {
    auto name = find(call);
    if (!name) return std::nullopt;
    return Entry{*name, std::nullopt};
  }
  Statement statement = prepare(
      ("SELECT callbook.name, callbook_imports.id IS NOT NULL, " + std::string(kImportColumns) +
       " FROM callbook LEFT JOIN callbook_imports ON callbook_imports.id = callbook.import"
       " WHERE call = ?1")
          .c_str());
  bind_text(statement.get(), 1, call);
  int status = sqlite3_step(statement.get());
  if (status == SQLITE_DONE) return std::nullopt;
  if (status != SQLITE_ROW) fail("lookup failed");
  Entry found{column_text(statement.get(), 0), std::nullopt};
  if (sqlite3_column_int(statement.get(), 1) != 0) found.from = import_record(statement.get(), 2);
  return found;
}

void CallbookStore::start_file(const std::string& file, const std::string& format, bool replaced) {
  if (run_ == 0) run_ = next_run();
  Statement record = prepare(
      "INSERT INTO callbook_imports (run, time, file, format, rows, replaced)"
      " VALUES (?1, strftime('%Y-%m-%d %H:%M:%S', 'now'), ?2, ?3, 0, ?4)");
  sqlite3_bind_int64(record.get(), 1, run_);
  bind_text(record.get(), 2, file);
  bind_text(record.get(), 3, format);
  sqlite3_bind_int(record.get(), 4, replaced ? 1 : 0);
  if (sqlite3_step(record.get()) != SQLITE_DONE) fail("cannot record the import");
  import_id_ = sqlite3_last_insert_rowid(db_.get());
  if (!put_) prepare_puts();
}

void CallbookStore::finish_file(long long rows) {
  Statement record = prepare("UPDATE callbook_imports SET rows = ?1 WHERE id = ?2");
  sqlite3_bind_int64(record.get(), 1, rows);
  sqlite3_bind_int64(record.get(), 2, import_id_);
  if (sqlite3_step(record.get()) != SQLITE_DONE) fail("cannot record the import");
}

long long CallbookStore::next_run() {
  if (run_ != 0) return run_;
  if (!has_import_table()) return 1;
  Statement last = prepare("SELECT coalesce(max(run), 0) + 1 FROM callbook_imports");
  if (sqlite3_step(last.get()) != SQLITE_ROW) fail("cannot read the imports");
  return sqlite3_column_int64(last.get(), 0);
}

std::vector<ImportRecord> CallbookStore::last_import() {
  std::vector<ImportRecord> records;
  if (!has_import_table()) return records;
  Statement statement = prepare(
      ("SELECT " + std::string(kImportColumns) +
       " FROM callbook_imports WHERE run = (SELECT max(run) FROM callbook_imports) ORDER BY id")
          .c_str());
  for (int status; (status = sqlite3_step(statement.get())) != SQLITE_DONE;) {
    if (status != SQLITE_ROW) fail("cannot read the imports");
    records.push_back(import_record(statement.get(), 0));
  }
  return records;
}

void CallbookStore::put_all(std::span<const CallName> rows) {
  if (!put_many_) throw Error(kPermissionDenied, path_ + ": opened for lookups only");
  while (rows.size() >= kRowsAPut) {
    sqlite3_bind_int64(put_many_.get(), 1, import_id_);
    for (size_t i = 0; i < kRowsAPut; ++i) {
      bind_text_in_place(put_many_.get(), static_cast<int>(2 * i + 2), rows[i].call);
      bind_text_in_place(put_many_.get(), static_cast<int>(2 * i + 3), rows[i].name);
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
  sqlite3_bind_int64(put_.get(), 1, import_id_);
  bind_text_in_place(put_.get(), 2, call);
  bind_text_in_place(put_.get(), 3, name);
  int status = sqlite3_step(put_.get());
  sqlite3_reset(put_.get());
  if (status != SQLITE_DONE) fail("cannot store a call sign");
}

Held CallbookStore::held() {
  Statement count = prepare("SELECT count(*), count(*) FILTER (WHERE name <> '') FROM callbook");
  if (sqlite3_step(count.get()) != SQLITE_ROW) fail("cannot count the call signs");
  return {sqlite3_column_int64(count.get(), 0), sqlite3_column_int64(count.get(), 1)};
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
  if (access_ == Access::kImport) {
    if (!still_at_path()) {
      throw Error(kPathFileAccessError, path_ + ": was replaced while this import waited for it");
    }
    bring_tables_up_to_date();
  }
}

bool CallbookStore::still_at_path() const {
  auto now = file_identity(path_);
  return now && opened_ && *now == *opened_;
}

void CallbookStore::commit() {
  exec("COMMIT");
  in_transaction_ = false;
  if (access_ != Access::kImport) return;
  // The log goes back into the database file and is emptied, so that no
  // copy of the old pages stays beside the file. Readers in the middle of a
  // lookup may keep it from being emptied; the next commit does it.
  sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void CallbookStore::switch_to_log() {
  std::string mode = text_of("PRAGMA journal_mode = WAL");
  if (mode != "wal") fail("cannot switch to write-ahead logging");
}

void CallbookStore::hold_with_empty_log() {
  for (int attempt = 0;; ++attempt) {
    int frames = -1;
    int status = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &frames,
                                           nullptr);
    if (sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      fail("cannot take it over (is another import writing to it?)");
    }
    in_transaction_ = true;
    std::error_code error;
    bool empty = std::filesystem::file_size(path_ + "-wal", error) == 0 || error;
    if (status == SQLITE_OK && empty) return;
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    in_transaction_ = false;
    if (attempt == 20) fail("cannot empty its log (a reader holds it)");
  }
}

void CallbookStore::release() {
  sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  in_transaction_ = false;
}

void CallbookStore::leave_log_files_on_close() {
  sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

}  // namespace vandrel::callbook
