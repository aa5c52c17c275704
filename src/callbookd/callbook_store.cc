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

}  // namespace

void CallbookStore::CloseDb::operator()(sqlite3* db) const { sqlite3_close(db); }
void CallbookStore::Finalize::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

CallbookStore::CallbookStore(const std::string& path, Access access) : path_(path) {
  int flags = access == Access::kLookup ? SQLITE_OPEN_READONLY
                                        : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  int status = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  db_.reset(db);  // SQLite hands back a handle even when the open fails
  if (status == SQLITE_CANTOPEN && access == Access::kLookup) throw Error(kFileNotFound, path);
  if (status != SQLITE_OK) fail("cannot open the database");
  // An import may run while the server answers: wait a little for its
  // commit rather than fail the lookup.
  sqlite3_busy_timeout(db_.get(), 1000);
  if (access == Access::kImport) {
    exec("CREATE TABLE IF NOT EXISTS callbook (call TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL)"
         " WITHOUT ROWID");
    put_ = prepare(
        "INSERT INTO callbook (call, name) VALUES (?1, ?2)"
        " ON CONFLICT (call) DO UPDATE SET name = excluded.name");
  }
  find_ = prepare("SELECT name FROM callbook WHERE call = ?1");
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
  if (sqlite3_prepare_v2(db_.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
    fail("not a callbook database");
  }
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

void CallbookStore::put(std::string_view call, std::string_view name) {
  if (!put_) throw Error(kPermissionDenied, path_ + ": opened for lookups only");
  Reset reset(put_.get());
  bind_text(put_.get(), 1, call);
  bind_text(put_.get(), 2, name);
  if (sqlite3_step(put_.get()) != SQLITE_DONE) fail("cannot store a call sign");
}

long long CallbookStore::size() {
  Statement count = prepare("SELECT count(*) FROM callbook");
  if (sqlite3_step(count.get()) != SQLITE_ROW) fail("cannot count the call signs");
  return sqlite3_column_int64(count.get(), 0);
}

void CallbookStore::begin() {
  exec("BEGIN IMMEDIATE");
  in_transaction_ = true;
}

void CallbookStore::commit() {
  exec("COMMIT");
  in_transaction_ = false;
}

}  // namespace vandrel::callbook
