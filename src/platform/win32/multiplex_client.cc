#include "platform/win32/multiplex_client.h"

#include <optional>

#include "platform/multiplex_frame.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPipePrefix = R"(\\.\pipe\samapi-)";

// Closes a handle on every way out of the call.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (valid()) ::CloseHandle(handle_);
  }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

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

bool send_all(HANDLE pipe, HANDLE event, std::string bytes, Clock::time_point deadline) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    auto moved = transfer(pipe, event, Direction::kSend, bytes.data() + sent,
                          static_cast<DWORD>(bytes.size() - sent), deadline);
    if (!moved || *moved == 0) return false;
    sent += *moved;
  }
  return true;
}

}  // namespace

std::string multiplex_socket_path(std::string_view socket_dir, unsigned mux) {
  std::string name(kPipePrefix);
  for (char c : socket_dir) name += (c == '\\' || c == '/' || c == ':') ? '_' : c;
  if (!socket_dir.empty()) name += '-';
  return name + std::to_string(mux);
}

MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di,
                                      std::chrono::milliseconds timeout) {
  MultiplexAnswer no_program{ax, es_di};
  if (ds_si.size() > frame::kMaxFrameBuffer || es_di.size() > frame::kMaxFrameBuffer ||
      socket_dir.find('\0') != std::string_view::npos) {
    return no_program;
  }
  auto deadline = Clock::now() + timeout;
  OwnedHandle pipe(open_pipe(multiplex_socket_path(socket_dir, ax >> 8), deadline));
  OwnedHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!pipe.valid() || !event.valid()) return no_program;

  size_t sent_size = es_di.size();
  std::string request = frame::encode_request({ax, std::string(ds_si), std::move(es_di)});
  if (!send_all(pipe.get(), event.get(), std::move(request), deadline)) return no_program;
  auto answer = frame::receive_answer([&](char* buffer, size_t size) -> size_t {
    auto moved = transfer(pipe.get(), event.get(), Direction::kReceive, buffer,
                          static_cast<DWORD>(size), deadline);
    return moved ? *moved : 0;
  });
  // The program writes into the buffer in place: an answer of another size
  // cannot be one.
  if (!answer || answer->es_di.size() != sent_size) return no_program;
  return MultiplexAnswer{answer->ax, std::move(answer->es_di)};
}

}  // namespace vandrel::platform
