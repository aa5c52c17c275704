#include "platform/multiplex_client.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/multiplex_frame.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPipePrefix = R"(\\.\pipe\samapi-)";

DWORD remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

// Opens the client end. While the server is busy with another client the
// pipe has no free instance; it is waited for until the deadline.
HANDLE open_pipe(const std::string& name, Clock::time_point deadline) {
  for (;;) {
    HANDLE pipe = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    if (::GetLastError() != ERROR_PIPE_BUSY) return INVALID_HANDLE_VALUE;
    DWORD wait = remaining_ms(deadline);
    if (wait == 0) return INVALID_HANDLE_VALUE;
    if (!::WaitNamedPipeA(name.c_str(), wait) && ::GetLastError() != ERROR_PIPE_BUSY) {
      return INVALID_HANDLE_VALUE;
    }
  }
}

enum class Direction { kSend, kReceive };

// One overlapped transfer that gives up at the deadline; the bytes moved,
// or nothing on a failure, a closed pipe or the deadline.
std::optional<DWORD> transfer(HANDLE pipe, HANDLE event, Direction direction, char* buffer,
                              DWORD size, Clock::time_point deadline) {
  OVERLAPPED pending{};
  pending.hEvent = event;
  BOOL started = direction == Direction::kSend
                     ? ::WriteFile(pipe, buffer, size, nullptr, &pending)
                     : ::ReadFile(pipe, buffer, size, nullptr, &pending);
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return std::nullopt;
  DWORD moved = 0;
  if (::WaitForSingleObject(event, remaining_ms(deadline)) != WAIT_OBJECT_0) {
    ::CancelIo(pipe);
    ::GetOverlappedResult(pipe, &pending, &moved, TRUE);  // the buffer must not be in use
    return std::nullopt;
  }
  if (!::GetOverlappedResult(pipe, &pending, &moved, FALSE)) return std::nullopt;
  return moved;
}

// Errors that tell the companion has closed its end of the pipe.
bool pipe_gone(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

// Windows has no folder for the pipes: the empty value gives the plain names.
const std::string_view kDefaultSocketDir = "";

std::string multiplex_socket_path(std::string_view socket_dir, unsigned mux) {
  std::string name(kPipePrefix);
  for (char c : socket_dir) name += (c == '\\' || c == '/' || c == ':') ? '_' : c;
  if (!socket_dir.empty()) name += '-';
  return name + std::to_string(mux);
}

// The kept pipe of a client and the pipes it gave up on.
struct MultiplexClient::HostConnection final : MultiplexClient::Connection {
  explicit HostConnection(std::chrono::milliseconds timeout) : timeout_(timeout) {}
  ~HostConnection() override;
  HostConnection(const HostConnection&) = delete;
  HostConnection& operator=(const HostConnection&) = delete;

  enum class Outcome { kAnswered, kDropped, kFailed };

  MultiplexAnswer call(std::string_view socket_dir, uint16_t ax, std::string_view ds_si,
                       std::string es_di) override;
  Outcome exchange(std::string request, size_t sent_size, MultiplexAnswer& answer,
                   Clock::time_point deadline);
  bool open(const std::string& name, Clock::time_point deadline);
  void close();

  std::chrono::milliseconds timeout_;
  void* pipe_ = nullptr;   // HANDLE of the kept pipe, or null
  void* event_ = nullptr;  // HANDLE of the event its transfers wait on
  std::string connected_name_;
  std::vector<std::string> given_up_;
};

// A missing pipe is not looked for again in the run (no absent pause).
std::unique_ptr<MultiplexClient::Connection> MultiplexClient::host_connection(
    std::chrono::milliseconds timeout, std::chrono::milliseconds /*absent_pause*/) {
  return std::make_unique<HostConnection>(timeout);
}

MultiplexClient::HostConnection::~HostConnection() {
  close();
  if (event_) ::CloseHandle(static_cast<HANDLE>(event_));
}

void MultiplexClient::HostConnection::close() {
  if (pipe_) ::CloseHandle(static_cast<HANDLE>(pipe_));
  pipe_ = nullptr;
  connected_name_.clear();
}

bool MultiplexClient::HostConnection::open(const std::string& name, Clock::time_point deadline) {
  close();
  if (!event_) event_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!event_) return false;
  HANDLE pipe = open_pipe(name, deadline);
  if (pipe == INVALID_HANDLE_VALUE) return false;
  pipe_ = pipe;
  connected_name_ = name;
  return true;
}

MultiplexClient::HostConnection::Outcome MultiplexClient::HostConnection::exchange(
    std::string request, size_t sent_size, MultiplexAnswer& answer,
    Clock::time_point deadline) {
  auto pipe = static_cast<HANDLE>(pipe_);
  auto event = static_cast<HANDLE>(event_);
  size_t sent = 0;
  while (sent < request.size()) {
    auto moved = transfer(pipe, event, Direction::kSend, request.data() + sent,
                          static_cast<DWORD>(request.size() - sent), deadline);
    if (!moved || *moved == 0) {
      return !moved && pipe_gone(::GetLastError()) ? Outcome::kDropped : Outcome::kFailed;
    }
    sent += *moved;
  }
  std::string received;
  char chunk[2048];
  for (;;) {
    frame::Answer decoded;
    size_t used = 0;
    switch (frame::decode_answer(received, decoded, used)) {
      case frame::Decoded::kComplete:
        // The program writes into the buffer in place: an answer of another
        // size cannot be one, nor bytes beyond the one answer asked for.
        if (decoded.es_di.size() != sent_size || used != received.size()) return Outcome::kFailed;
        answer = MultiplexAnswer{decoded.ax, std::move(decoded.es_di)};
        return Outcome::kAnswered;
      case frame::Decoded::kGarbled:
        return Outcome::kFailed;
      case frame::Decoded::kIncomplete:
        break;
    }
    auto moved = transfer(pipe, event, Direction::kReceive, chunk, sizeof chunk, deadline);
    if (!moved || *moved == 0) {
      bool closed = !moved && pipe_gone(::GetLastError());
      return closed && received.empty() ? Outcome::kDropped : Outcome::kFailed;
    }
    received.append(chunk, *moved);
  }
}

MultiplexAnswer MultiplexClient::HostConnection::call(std::string_view socket_dir, uint16_t ax,
                                                      std::string_view ds_si, std::string es_di) {
  MultiplexAnswer answer{ax, es_di};
  if (ds_si.size() > frame::kMaxFrameBuffer || es_di.size() > frame::kMaxFrameBuffer ||
      socket_dir.find('\0') != std::string_view::npos) {
    return answer;
  }
  std::string name = multiplex_socket_path(socket_dir, ax >> 8);
  for (const std::string& silent : given_up_) {
    if (silent == name) return answer;
  }
  auto deadline = Clock::now() + timeout_;
  size_t sent_size = es_di.size();
  std::string request = frame::encode_request({ax, std::string(ds_si), std::move(es_di)});
  Outcome outcome = Outcome::kFailed;
  if (pipe_ && connected_name_ == name) {
    outcome = exchange(request, sent_size, answer, deadline);
    if (outcome == Outcome::kAnswered) return answer;
  }
  // A fresh pipe: the first of the run, or one in place of a kept one that
  // the companion closed (it drops clients that stay idle).
  if (!pipe_ || connected_name_ != name || outcome == Outcome::kDropped) {
    if (open(name, deadline)) {
      outcome = exchange(request, sent_size, answer, deadline);
      if (outcome == Outcome::kAnswered) return answer;
    }
  }
  // Missing, busy, too slow or speaking something else: not asked again in
  // this run, so that the rest of it goes on without waiting. A pipe that
  // was open took the call and failed it: the companion is there, silent.
  silent_ = silent_ || pipe_ != nullptr;
  close();
  given_up_.push_back(name);
  return answer;
}

}  // namespace vandrel::platform
