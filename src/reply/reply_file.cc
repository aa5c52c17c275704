#include "reply/reply_file.h"

#include "reply/torn_message.h"

namespace vandrel {
namespace {

LineWriter open_after_mending(Run& run, const std::string& path) {
  mend_before_first_reply(run, path);
  return append_lines(run.env, path);
}

}  // namespace

ReplyFile::ReplyFile(Run& run, std::string path)
    : run_(run), path_(std::move(path)), out_(open_after_mending(run_, path_)) {}

ReplyFile::~ReplyFile() {
  if (closed_) return;
  // An error is on its way to its handler; nothing may stop it here.
  try {
    uint64_t taken = out_.take_back();
    if (taken > 0) {
      run_.record.record_repair(path_,
                 "took back " + std::to_string(taken) +
                     " bytes at its end, the reply that the abort broke off (subject " +
                     std::string(run_.record.last_subject()) + ")");
    }
  } catch (...) {
  }
}

void ReplyFile::close() {
  out_.close();
  closed_ = true;
}

}  // namespace vandrel
