#include "callbookd/served_callbook.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/error.h"

namespace vandrel::callbook {

ServedCallbook::ServedCallbook(std::string path) : path_(std::move(path)) {
  bool told = false;
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    try {
      open_store();
      return;
    } catch (const Error& error) {
      // An import writes a new database under another name and renames it
      // into place whole; one made by an earlier version held a new
      // database until its table was made, and an import that turns an old
      // database to write-ahead logging holds it a moment longer. Between the file's creation and the import's first
      // transaction nobody writes, and the database holds no table, is
      // locked for the switch of its log, or has its table by the time it
      // is looked at again: a minute is given for that, far more than an
      // import needs, even emulated.
      if (error.number() == kFileNotFound) throw;
      const bool being_made = CallbookStore::may_be_in_the_making(path_) &&
                              std::chrono::steady_clock::now() - started < std::chrono::minutes(1);
      if (!being_made && !CallbookStore::writer_active(path_)) throw;
      if (!told) std::fprintf(stderr, "callbookd: %s: waiting for the running import\n", path_.c_str());
      told = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
}

void ServedCallbook::open_store() {
  // The old database is closed first: the files of its log are known by the
  // path alone. A database whose file was replaced leaves them alone when
  // it closes: they are the new one's now.
  auto now = file_identity(path_);
  if (store_ && now != opened_) store_->leave_log_files_on_close();
  store_.reset();
  opened_ = now;
  store_ = std::make_unique<CallbookStore>(path_, CallbookStore::Access::kLookup);
}

std::optional<std::string> ServedCallbook::find(std::string_view call) {
  ++counts_.lookups;
  auto name = store_ ? store_->find(call) : std::nullopt;
  ++(name && !name->empty() ? counts_.hits : counts_.misses);
  return name;
}

std::string ServedCallbook::figures() {
  std::string text = store_ ? callbook_figures(*store_, path_) : path_ + ": cannot be opened\n";
  return text + lookup_figures(counts_);
}

void ServedCallbook::read_together(const std::function<void()>& work) {
  if (store_) {
    store_->read_together(work);
  } else {
    work();
  }
}

void ServedCallbook::refresh(Refresh how) {
  if (how == Refresh::kIfReplaced) {
    auto now = file_identity(path_);
    // Windows tells no file numbers (all 0): a replacement shows there by
    // SIGHUP only; a path that is gone for a moment (between two steps of
    // the sysop) keeps the database open.
    if (store_ && (!now || now == opened_ || now->inode == 0)) return;
    if (!store_ && now == opened_) return;  // the same file that failed
  }
  open_store();
  std::fprintf(stderr, "callbookd: %s: opened again\n", path_.c_str());
}

}  // namespace vandrel::callbook
