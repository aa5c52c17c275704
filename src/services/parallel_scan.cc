#include "services/parallel_scan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "platform/error.h"
#include "services/index_scanner.h"

namespace vandrel::services {
namespace {

// A worker's read buffer: the reading runs at the same speed from 64 KiB on,
// and several workers each have one.
constexpr size_t kWorkerBuffer = 64 * 1024;

struct Job {
  std::unique_ptr<platform::InputFile> file;
  ScannedLines lines;
  bool started = false;
  bool done = false;
};

// Scans `file` into `out`, keeping any failure in `out.error`.
void scan_into(IndexScanner& scanner, platform::InputFile& file, uint64_t enough_bytes,
               ScannedLines& out) {
  try {
    scanner.scan(file, [&](std::string_view line) {
      out.bytes.append(line);
      out.ends.push_back(out.bytes.size());
      return out.bytes.size() <= enough_bytes;
    });
  } catch (const Error&) {
    out.error = std::current_exception();
  } catch (const std::bad_alloc&) {
    out.error = std::current_exception();
  }
}

}  // namespace

struct ParallelScan::State {
  State(std::string_view phrase, uint64_t enough, unsigned worker_limit)
      : phrase(phrase), enough_bytes(enough), worker_limit(worker_limit), inline_scanner(phrase) {}

  std::string phrase;
  uint64_t enough_bytes;
  unsigned worker_limit;
  IndexScanner inline_scanner;

  mutable std::mutex mutex;
  std::condition_variable work_ready;  // a job was queued, or the end came
  std::condition_variable job_done;
  std::deque<Job> jobs;  // in the order added; the front is taken next
  bool ending = false;
  std::vector<std::thread> workers;

  // The jobs are shared once a worker has started; until then the
  // caller's thread is the only one, every job is done when it is queued,
  // and taking the lock would only cost time. The workers are started and
  // the list of them read by the caller's thread alone.
  std::unique_lock<std::mutex> lock_if_shared() {
    return workers.empty() ? std::unique_lock<std::mutex>(mutex, std::defer_lock)
                           : std::unique_lock<std::mutex>(mutex);
  }

  // The oldest job no worker has started; null when there is none.
  Job* next_unstarted() {
    for (Job& job : jobs) {
      if (!job.started) return &job;
    }
    return nullptr;
  }

  void work() {
    IndexScanner scanner(phrase, kWorkerBuffer);
    std::unique_lock lock(mutex);
    for (;;) {
      Job* job = nullptr;
      work_ready.wait(lock, [&] { return ending || (job = next_unstarted()) != nullptr; });
      if (ending) return;
      job->started = true;
      lock.unlock();
      // A deque keeps its elements in place while others are added at the
      // back, and the job is taken from the front only once it is done.
      scan_into(scanner, *job->file, enough_bytes, job->lines);
      job->file.reset();
      lock.lock();
      job->done = true;
      job_done.notify_all();
    }
  }
};

ParallelScan::ParallelScan(std::string_view phrase, uint64_t enough_bytes, unsigned workers)
    : state_(std::make_unique<State>(phrase, enough_bytes, workers)) {}

ParallelScan::~ParallelScan() {
  {
    std::lock_guard lock(state_->mutex);
    state_->ending = true;
  }
  state_->work_ready.notify_all();
  for (std::thread& worker : state_->workers) worker.join();
}

void ParallelScan::add(std::unique_ptr<platform::InputFile> file) {
  State& s = *state_;
  bool large = file && !file->held_bytes() && file->length() >= kLargeFile;
  // Workers are started as large files come, up to the limit; when none
  // can be started at all, the caller scans everything.
  if (large && s.workers.size() < s.worker_limit) {
    try {
      s.workers.emplace_back([&s] { s.work(); });
    } catch (const std::system_error&) {
      if (s.workers.empty()) s.worker_limit = 0;
    }
  }
  if (!large || s.workers.empty()) {
    Job job;
    if (file) scan_into(s.inline_scanner, *file, s.enough_bytes, job.lines);
    job.started = job.done = true;
    std::unique_lock lock = s.lock_if_shared();
    s.jobs.push_back(std::move(job));
    ++waiting_;
    return;
  }
  {
    std::lock_guard lock(s.mutex);
    s.jobs.push_back(Job{std::move(file), {}, false, false});
    ++waiting_;
  }
  s.work_ready.notify_one();
}

ScannedLines ParallelScan::take() {
  State& s = *state_;
  std::unique_lock lock = s.lock_if_shared();
  Job& front = s.jobs.front();
  if (lock) s.job_done.wait(lock, [&] { return front.done; });
  ScannedLines lines = std::move(front.lines);
  s.jobs.pop_front();
  --waiting_;
  return lines;
}

unsigned ParallelScan::workers_for_this_machine() {
  // Asked once: the answer is read from the system's files at every call.
  static const unsigned cores = std::thread::hardware_concurrency();
  return std::min(8u, cores);
}

}  // namespace vandrel::services
