#include "intake/run_loop.h"

#include "reply/message_settings.h"
#include "intake/not_recognized_reply.h"
#include "intake/request_kind.h"
#include "intake/answer_request.h"
#include "intake/activity_log.h"
#include "platform/error.h"
#include "base/digest.h"

namespace vandrel {

std::string_view dispatch(Run& run, const RequestMessage& request, const MessageSettings& settings) {
  RequestClass asked = classify(request.Subject);
  if (asked.kind == RequestKind::kNotRecognized) return ReplyNotRecognized(run, request, settings);
  return AnswerRequest(run, asked, request, settings);
}

void stop_if_asked(Run& run) {
  std::string signal = run.env.stop_signal();
  if (!signal.empty()) throw Error(kStoppedBySignal, signal);
}

RequestFile::RequestFile(Run& run, const NameLookup& lookup, std::string path, uint64_t resume, bool parked)
    : run_(run),
      path_(std::move(path)),
      parked_(parked),
      in_(open_lines(run.env, path_)),
      reader_(in_, lookup, [&run](std::string_view subject) { run.record.subject_read(subject); }) {
  reader_.set_final(false);
  in_.skip(resume);
}

// A stop is taken between two requests only, so that it never breaks off a
// reply: the one under way is finished (a matter of milliseconds) first.
void RequestFile::answer_to_end() {
  RunJournal* journal = run_.values.journal;
  for (;;) {
    stop_if_asked(run_);
    const RequestMessage* request = reader_.read_next();
    if (!request) return;
    if (journal) {
      RequestProgress& progress = journal->request(path_);
      progress.answering = true;
      progress.until = in_.offset();
      progress.until_digest = in_.digest();
    }
    MessageSettings settings = work_out_settings(run_, request->ReturnAddress);
    std::string_view status = dispatch(run_, *request, settings);
    log_request(run_, request->ReturnAddress, request->Subject, status);
    note_answered();
  }
}

// The reply's end notes the request answered; a request that wrote no
// reply is noted here.
void RequestFile::note_answered() {
  RunJournal* journal = run_.values.journal;
  if (!journal) return;
  RequestProgress& progress = journal->request(path_);
  if (!progress.answering) return;
  progress.answered = progress.until;
  progress.digest = progress.until_digest;
  progress.answering = false;
  journal->save();
}

void RequestFile::finish() {
  platform::Env& env = run_.env;
  RunJournal* journal = run_.values.journal;
  // A file that ends inside a message that no writer is adding to any more
  // is read as it stands (error 62 for a message cut off after its header
  // or subject), while it still has its name.
  if (reader_.incomplete() && env.writers_gone(in_.file())) {
    reader_.set_final(true);
    run_loop(run_, *this);
    reader_.set_final(false);
  }
  // A handover file of an earlier run has been parked already.
  std::string parked = parked_ ? path_ : env.park_request_file(path_, in_.file());
  if (parked.empty()) {  // a host that parks nothing: the file goes by name
    env.remove_file(path_);
    if (journal) {
      journal->drop(path_);
      journal->save();
    }
    return;
  }
  if (journal && !parked_) {
    journal->request(path_).file = parked;
    journal->save();
  }
  path_ = parked;
  parked_ = true;
  for (;;) {
    // Asked before the look that follows: bytes written before the last
    // writer let go are seen by it.
    bool gone = env.writers_gone(in_.file());
    if (gone) reader_.set_final(true);
    if (read_on() || (gone && reader_.incomplete())) {
      run_loop(run_, *this);
      continue;
    }
    if (gone) break;
    // A writer holds the file open (stalled, or part way through a
    // message): it gets a moment, then the file stays for the next run.
    in_.file().settle();
    if (read_on()) {
      run_loop(run_, *this);
      continue;
    }
    if (!env.writers_gone(in_.file())) return;
  }
  env.remove_file(parked);
  if (journal) {
    journal->drop(parked);
    journal->save();
  }
}

bool RequestFile::read_on() { return reader_.incomplete() ? in_.take_more() : in_.read_on(); }

std::vector<uint64_t> resume_points(Run& run, const std::vector<std::string>& files) {
  std::vector<uint64_t> points(files.size(), 0);
  RunJournal* journal = run.values.journal;
  if (!journal) return points;
  std::vector<RequestProgress> entries = std::move(journal->state().requests);
  journal->state().requests.clear();
  std::vector<bool> claimed(entries.size(), false);
  for (size_t f = 0; f < files.size(); ++f) {
    uint64_t farthest = 0;
    for (const RequestProgress& e : entries) farthest = std::max(farthest, e.answered);
    if (farthest == 0) break;
    std::optional<size_t> best;
    try {
      std::unique_ptr<platform::InputFile> in = run.env.open_read(files[f]);
      std::string buffer(64 * 1024, '\0');
      Digest digest;
      uint64_t at = 0;
      auto check = [&] {
        for (size_t e = 0; e < entries.size(); ++e) {
          if (!claimed[e] && entries[e].answered == at && entries[e].digest == digest.value()) best = e;
        }
      };
      while (at < farthest) {
        // Each piece ends at the next offset an entry names, so that the
        // digest is looked at there.
        uint64_t next = farthest;
        for (const RequestProgress& e : entries) {
          if (e.answered > at && e.answered < next) next = e.answered;
        }
        size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), next - at));
        size_t got = in->read(buffer.data(), want);
        if (got == 0) break;
        digest.add(std::string_view(buffer.data(), got));
        at += got;
        if (at == next) check();
      }
    } catch (const Error&) {
    }
    if (!best) continue;
    claimed[*best] = true;
    points[f] = entries[*best].answered;
    RequestProgress kept = entries[*best];
    kept.file = files[f];
    kept.answering = false;
    journal->state().requests.push_back(std::move(kept));
  }
  return points;
}

void run_loop(Run& run, RequestFile& requests) {
  do {
    requests.answer_to_end();
    // The request file is the only copy of the requests until their replies
    // are on stable storage: a power cut after its deletion must not lose both.
    run.env.sync_written_files();
  } while (requests.read_on());
}

}  // namespace vandrel
