#include "reply/reply_file.h"

#include <algorithm>
#include <utility>

#include "base/digest.h"
#include "reply/message_form.h"
#include "reply/torn_message.h"

namespace vandrel {
namespace {

// Room for a reply of the usual size from the start.
constexpr size_t kFirstReserve = 4 * 1024;
// The room of the reply before, handed to the next one: a run writes one
// reply after another on this thread, and each set aside its room anew.
// The room of a reply larger than this is given back instead.
constexpr size_t kSpareAtMost = 64 * 1024;
thread_local std::unique_ptr<char[]> spare_room;
thread_local size_t spare_capacity = 0;

}  // namespace

void ReplyFile::Bytes::grow(size_t more) {
  size_t wanted = std::max({size + more, 2 * capacity, kFirstReserve});
  std::unique_ptr<char[]> wider(new char[wanted]);
  if (size > 0) std::memcpy(wider.get(), data.get(), size);
  data = std::move(wider);
  capacity = wanted;
}

ReplyFile::ReplyFile(Run& run, std::string path) : run_(run), path_(std::move(path)) {
  bytes_.data = std::move(spare_room);
  bytes_.capacity = std::exchange(spare_capacity, 0);
  if (bytes_.capacity < kFirstReserve) bytes_.grow(kFirstReserve);
}

ReplyFile::~ReplyFile() {
  if (bytes_.capacity > kSpareAtMost) return;
  spare_room = std::move(bytes_.data);
  spare_capacity = bytes_.capacity;
}

void ReplyFile::write_line(std::string_view line) {
  bytes_.add(line);
  bytes_.add(message_form::kLineEnd);
  if (head_ == 0) head_ = bytes_.size;
}

void ReplyFile::write_line(std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) bytes_.add(piece);
  bytes_.add(message_form::kLineEnd);
  if (head_ == 0) head_ = bytes_.size;
}

void ReplyFile::write_lines(std::string_view lines) {
  if (head_ == 0 && !lines.empty()) head_ = bytes_.size + lines.find(message_form::kLineEnd) + message_form::kLineEnd.size();
  bytes_.add(lines);
}

void ReplyFile::close() {
  std::unique_ptr<platform::SharedFile> file = run_.env.open_shared(path_);
  mend_before_first_reply(run_, path_, *file);
  append_under_lock(*file);
  file->close();
}

void ReplyFile::append_under_lock(platform::SharedFile& file) {
  RunJournal* journal = run_.values.journal;
  const std::string_view bytes = bytes_.view();
  bool known = file.mendable();
  uint64_t at = file.length();
  if (journal && known) {
    journal->state().reply = ReplyRecord{path_, at, bytes.size(), digest_of(bytes), head_,
                                         digest_of(bytes.substr(0, head_)), false};
    journal->save();
  }
  try {
    file.append(bytes);
  } catch (...) {
    // An error is on its way to its handler; the take-back must not stop it.
    try {
      uint64_t length = known ? file.length() : 0;
      if (length > at &&
          file.read_at(at, static_cast<size_t>(length - at)) == bytes.substr(0, length - at)) {
        if (file.truncate_alone(at)) {
          run_.record.record_repair(path_,
                 "took back " + std::to_string(length - at) +
                     " bytes at its end, the reply that the abort broke off (subject " + std::string(run_.record.last_subject()) + ")");
        } else {
          // Another process holds the file and may append behind it: the
          // broken reply's bytes become blank lines in place, which the
          // importer passes over, and no byte after them is touched.
          file.overwrite(at, message_form::blank_lines(static_cast<size_t>(length - at)));
          run_.record.record_repair(path_,
                 "blanked " + std::to_string(length - at) +
                     " bytes at its end, the reply that the abort broke off, while another program held the file (subject " +
                     std::string(run_.record.last_subject()) + ")");
        }
        if (journal) {
          journal->state().reply.reset();
          for (RequestProgress& r : journal->state().requests) r.answering = false;
          journal->save();
        }
      }
      // Otherwise the journal keeps the reply open: the next run's mend
      // settles it, with whatever another writer added after it.
    } catch (...) {
    }
    throw;
  }
  if (journal) {
    if (known) journal->state().reply->whole = true;
    for (RequestProgress& r : journal->state().requests) {
      if (!r.answering) continue;
      r.answered = r.until;
      r.digest = r.until_digest;
      r.answering = false;
    }
    journal->save();
  }
}

}  // namespace vandrel
