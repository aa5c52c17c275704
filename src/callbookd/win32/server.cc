// The server of callbookd on Windows: the named pipe `\\.\pipe\samapi-N`
// in place of the Unix-domain socket. One thread waits on every pipe
// instance at once with overlapped I/O; each instance carries one client at
// a time, with one call or many in a row, and is made ready for the next
// client when that one leaves. Ctrl+C, Ctrl+Break and the closing of the
// console stop it cleanly; the pipe goes with the process.
//
// The pipe takes no client from another machine, and keeps the default
// access of a pipe: the user who started callbookd (and the system) may
// call it, as the user who runs the BBS does.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "callbookd/drop_log.h"
#include "callbookd/server.h"
#include "platform/error.h"
#include "platform/multiplex_frame.h"
#include "platform/win32/windows_api.h"

namespace vandrel::callbook {
namespace {

namespace frame = platform::frame;
using Clock = std::chrono::steady_clock;

// A client silent for kIdleLimit (server.h) is dropped; this many clients
// are served at once, more wait until an instance is free (the lookup's
// client waits for one). Every instance and the stop event must fit one wait.
constexpr size_t kInstances = 32;
constexpr DWORD kTickMs = 1000;
constexpr DWORD kBufferSize = 4096;

/// The answer to one request frame.
using Answerer = std::function<frame::Answer(const frame::Request&)>;

HANDLE stop_event = nullptr;

BOOL WINAPI note_stop(DWORD) {
  ::SetEvent(stop_event);
  return TRUE;
}

[[noreturn]] void raise_windows_error(std::string_view what) {
  DWORD code = ::GetLastError();
  int number = code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY ? kFileAlreadyExists
                                                                     : kPathFileAccessError;
  throw Error(number, std::string(what) + ": Windows error " + std::to_string(code));
}

// One instance of the pipe and the client it serves.
class Instance {
 public:
  Instance(const std::string& name, bool first) {
    DWORD open_mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    // The first instance must be new: another server on the same name
    // refuses the start rather than share its clients.
    if (first) open_mode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    pipe_ = ::CreateNamedPipeA(name.c_str(), open_mode,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                   PIPE_REJECT_REMOTE_CLIENTS,
                               PIPE_UNLIMITED_INSTANCES, kBufferSize, kBufferSize, 0, nullptr);
    if (pipe_ == INVALID_HANDLE_VALUE) raise_windows_error(name);
    event_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event_ == nullptr) raise_windows_error("CreateEvent");
    await_client();
  }
  ~Instance() {
    if (pending_) {
      ::CancelIo(pipe_);
      DWORD ignored;
      ::GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
    }
    ::CloseHandle(pipe_);
    if (event_) ::CloseHandle(event_);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  HANDLE event() const { return event_; }

  // Carries on after the event of this instance was set.
  void advance(const Answerer& answer, DropLog& drops) {
    DWORD moved = 0;
    // A client that came before ConnectNamedPipe was called has no
    // operation to ask about.
    bool ok = !pending_ || ::GetOverlappedResult(pipe_, &overlapped_, &moved, FALSE);
    pending_ = false;
    switch (state_) {
      case State::kBroken:
        ::ResetEvent(event_);
        return;
      case State::kConnecting:
        if (!ok) return drop();
        last_heard_ = Clock::now();
        return start_read();
      case State::kReading:
        if (!ok || moved == 0) return drop();  // the client left
        last_heard_ = Clock::now();
        received_.append(chunk_, moved);
        if (!answer_complete_requests(answer)) {
          drops.note(garbled_kind(received_));
          return drop();
        }
        return to_send_.empty() ? start_read() : start_write();
      case State::kWriting:
        if (!ok) return drop();
        to_send_.erase(0, moved);
        return to_send_.empty() ? start_read() : start_write();
    }
  }

  // A client quiet between two calls may stay kIdleLimit, one stalled in a
  // call (half a request, or its answers not taken) kStallLimit (server.h).
  void drop_if_idle(DropLog& drops) {
    bool serving = state_ == State::kReading || state_ == State::kWriting;
    auto limit = quiet() ? std::chrono::seconds(kIdleLimit) : std::chrono::seconds(kStallLimit);
    if (serving && Clock::now() - last_heard_ > limit) {
      drops.note(quiet() ? Drop::kIdle : Drop::kStalled);
      drop();
    }
  }

  /// Whether the instance waits for a client to come.
  bool waiting() const { return state_ == State::kConnecting; }
  /// Whether it holds a client with no call under way.
  bool quiet() const {
    return state_ == State::kReading && received_.empty() && to_send_.empty();
  }
  Clock::time_point last_heard() const { return last_heard_; }
  /// Lets the client go and waits for the next one.
  void make_free() { drop(); }

 private:
  enum class State { kConnecting, kReading, kWriting, kBroken };

  void begin(State state) {
    state_ = state;
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
  }

  // Either the operation is under way, or it has finished and its event is
  // set: both are carried on by `advance`. Anything else loses the client.
  void started(BOOL done) {
    DWORD code = done ? ERROR_SUCCESS : ::GetLastError();
    if (done || code == ERROR_IO_PENDING) {
      pending_ = true;
      return;
    }
    pending_ = false;
    if (state_ == State::kConnecting && code == ERROR_PIPE_CONNECTED) {
      ::SetEvent(event_);  // a client came between creation and the call
    } else if (state_ == State::kConnecting) {
      // The instance cannot take clients any more; the others go on.
      state_ = State::kBroken;
      std::fprintf(stderr, "callbookd: a pipe instance failed: Windows error %lu\n",
                   static_cast<unsigned long>(code));
    } else {
      drop();
    }
  }

  void await_client() {
    received_.clear();
    to_send_.clear();
    begin(State::kConnecting);
    started(::ConnectNamedPipe(pipe_, &overlapped_));
  }

  void start_read() {
    begin(State::kReading);
    started(::ReadFile(pipe_, chunk_, sizeof chunk_, nullptr, &overlapped_));
  }

  void start_write() {
    begin(State::kWriting);
    started(::WriteFile(pipe_, to_send_.data(), static_cast<DWORD>(to_send_.size()), nullptr,
                        &overlapped_));
  }

  void drop() {
    if (pending_) {
      ::CancelIo(pipe_);
      DWORD ignored;
      ::GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
      pending_ = false;
    }
    ::DisconnectNamedPipe(pipe_);
    await_client();
  }

  // Answers every whole request frame received; false for a garbled one,
  // which is then what `received_` starts with.
  bool answer_complete_requests(const Answerer& answer) {
    size_t start = 0;
    for (;;) {
      frame::Request request;
      size_t used = 0;
      auto decoded =
          frame::decode_request(std::string_view(received_).substr(start), request, used);
      if (decoded == frame::Decoded::kGarbled) {
        received_.erase(0, start);
        return false;
      }
      if (decoded == frame::Decoded::kIncomplete) break;
      start += used;
      to_send_ += frame::encode_answer(answer(request));
    }
    received_.erase(0, start);
    return true;
  }

  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE event_ = nullptr;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  State state_ = State::kConnecting;
  char chunk_[kBufferSize];
  std::string received_;
  std::string to_send_;
  Clock::time_point last_heard_ = Clock::now();
};

// With every instance taken, a new client would wait for one until its
// timeout: the quiet client heard from longest ago lets its instance go (it
// connects again at its next call, as after the idle limit).
void keep_one_free(const std::vector<std::unique_ptr<Instance>>& instances, DropLog& drops) {
  Instance* oldest = nullptr;
  for (const auto& instance : instances) {
    if (instance->waiting()) return;
    if (instance->quiet() && (!oldest || instance->last_heard() < oldest->last_heard())) {
      oldest = instance.get();
    }
  }
  if (oldest) {
    drops.note(Drop::kEvicted);
    oldest->make_free();
  }
}

// Whether a server already answers on `name`. The first instance flag says
// so on Windows itself; Wine ignores the flag, so a client is tried first.
bool pipe_in_use(const std::string& name) {
  HANDLE probe = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    return true;
  }
  return ::GetLastError() == ERROR_PIPE_BUSY;
}

}  // namespace

void serve(const ServeOptions& options, const NameFinder& find_name) {
  stop_event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stop_event == nullptr) raise_windows_error("CreateEvent");
  ::SetConsoleCtrlHandler(note_stop, TRUE);

  if (pipe_in_use(options.socket_path)) {
    throw Error(kFileAlreadyExists, options.socket_path + ": another server answers there");
  }
  std::vector<std::unique_ptr<Instance>> instances;
  for (size_t i = 0; i < kInstances; ++i) {
    instances.push_back(std::make_unique<Instance>(options.socket_path, i == 0));
  }
  std::fprintf(stderr, "callbookd: answering multiplex number %u on %s\n", options.mux,
               options.socket_path.c_str());

  // A failing store (a damaged database, a disk error) must not end the
  // service: the call sign is then answered as unknown, and the failure told.
  // Every client of the pipe is of the server's own user (its default
  // access): each may have the figures.
  const Figures* figures = options.figures ? &options.figures : nullptr;
  Answerer answer = [&](const frame::Request& request) -> frame::Answer {
    try {
      return answer_call(request, options.mux, find_name, figures);
    } catch (const Error& error) {
      std::fprintf(stderr, "callbookd: %s\n", error.what());
      return {request.ax, request.es_di};
    }
  };

  // A database file replaced while served is opened again (where the host
  // tells file numbers); a failure is told and the service goes on.
  auto refresh = [&options] {
    if (!options.refresh) return;
    try {
      options.refresh(Refresh::kIfReplaced);
    } catch (const Error& error) {
      std::fprintf(stderr, "callbookd: %s\n", error.what());
    }
  };
  auto next_tick = Clock::now() + std::chrono::milliseconds(kTickMs);
  DropLog drops;

  std::vector<HANDLE> waits;
  for (const auto& instance : instances) waits.push_back(instance->event());
  waits.push_back(stop_event);
  for (;;) {
    DWORD ready = ::WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE,
                                           kTickMs);
    if (ready == WAIT_FAILED) raise_windows_error("WaitForMultipleObjects");
    if (ready == WAIT_OBJECT_0 + instances.size()) break;
    // The wait names only the first instance that is ready: every other
    // one is served in the same round, so that none waits behind it.
    for (const auto& instance : instances) {
      if (::WaitForSingleObject(instance->event(), 0) == WAIT_OBJECT_0) instance->advance(answer, drops);
      instance->drop_if_idle(drops);
    }
    keep_one_free(instances, drops);
    if (Clock::now() >= next_tick) {
      next_tick = Clock::now() + std::chrono::milliseconds(kTickMs);
      drops.tick();
      refresh();
    }
  }
  drops.flush();
  instances.clear();
  ::SetConsoleCtrlHandler(note_stop, FALSE);
  std::fprintf(stderr, "callbookd: stopped\n");
}

}  // namespace vandrel::callbook
