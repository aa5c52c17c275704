#include "callbookd/import_target.h"

#include <filesystem>
#include <random>

#include "callbookd/file_access.h"
#include "platform/error.h"

namespace vandrel::callbook {
namespace {

namespace fs = std::filesystem;

// The files SQLite may keep beside a database.
constexpr const char* kCompanions[] = {"", "-journal", "-wal", "-shm"};

void remove_with_companions(const std::string& path) {
  std::error_code ignored;
  for (const char* companion : kCompanions) fs::remove(path + companion, ignored);
}

std::string unique_name(const std::string& prefix) {
  std::random_device seed;
  std::mt19937_64 random(static_cast<uint64_t>(seed()) << 32 | seed());
  for (;;) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
    std::error_code error;
    if (!fs::exists(name, error) && !error) return name;
  }
}

// A new file of an import that was killed holds no lock: no import is
// writing it any more. One being written is left alone.
void remove_killed_builds(const std::string& db) {
  fs::path path(db);
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string prefix = ImportTarget::build_prefix(path.filename().string());
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    std::string name = item.path().filename().string();
    if (!name.starts_with(prefix) || name.find('-', prefix.size()) != std::string::npos) continue;
    std::string found = (folder / name).string();
    if (!CallbookStore::writer_active(found)) remove_with_companions(found);
  }
}

}  // namespace

ImportTarget::ImportTarget(std::string db, bool replace) : db_(std::move(db)) {
  remove_killed_builds(db_);
  // A merge that waited for the lock of a callbook that a replace switched
  // out meanwhile starts again on the new one.
  constexpr int kTries = 3;
  CallbookStore::Found found = CallbookStore::inspect(db_);
  for (int attempt = 1; found == CallbookStore::Found::kCallbook && !replace; ++attempt) {
    store_ = std::make_unique<CallbookStore>(db_, CallbookStore::Access::kImport);
    try {
      store_->begin();
      return;
    } catch (const Error&) {
      if (attempt == kTries || store_->still_at_path()) throw;
    }
    store_.reset();
    found = CallbookStore::inspect(db_);
  }
  long long run = 1;
  if (found == CallbookStore::Found::kCallbook) {
    run = CallbookStore(db_, CallbookStore::Access::kInspect).next_run();
  }
  built_ = unique_name(build_prefix(db_));
  try {
    store_ = std::make_unique<CallbookStore>(built_, CallbookStore::Access::kBuild);
    store_->carry_on_runs(run);
    store_->begin();
  } catch (...) {
    store_.reset();
    remove_with_companions(built_);
    throw;
  }
}

ImportTarget::~ImportTarget() {
  store_.reset();  // a transaction not committed is rolled back
  if (!built_.empty()) remove_with_companions(built_);
}

void ImportTarget::finish() {
  store_->commit();
  if (built_.empty()) return;
  store_->switch_to_log();
  store_.reset();  // closed: the log of the new file is gone with it
  switch_in();
  built_.clear();
}

void ImportTarget::switch_in() {
  std::unique_ptr<CallbookStore> old;
  copy_owner_and_mode(db_, built_);
  if (CallbookStore::inspect(db_) == CallbookStore::Found::kCallbook) {
    // The log beside the old callbook is emptied, and kept so while the
    // new file takes its place: what stays of it is then an empty log, which
    // the new one may take as its own without harm. No merge can write to
    // the old one meanwhile, and one waiting for it sees the replacement
    // when it gets its turn.
    old = std::make_unique<CallbookStore>(db_, CallbookStore::Access::kImport);
    old->hold_with_empty_log();
  }
  std::error_code error;
  fs::rename(built_, db_, error);
  if (error && old) {
    // A host that replaces no open file (Windows) takes it once the old
    // callbook is closed, when no server has it open.
    old.reset();
    error.clear();
    fs::rename(built_, db_, error);
  }
  if (error) {
    throw Error(kPathFileAccessError, db_ + ": cannot be replaced by the new callbook: " +
                                          error.message() + "; nothing of this import was kept");
  }
  if (old) {
    old->release();
    old.reset();
    // The old callbook's log files, emptied, are left beside the new one:
    // a look into it as the only user removes them (a server still on the
    // old one has its own open; it lets them go when it switches).
    CallbookStore::tidy_log_files(db_);
  }
}

}  // namespace vandrel::callbook
