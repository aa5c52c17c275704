#include "platform/win32/run_lock.h"

#include <algorithm>

#include "platform/win32/stop_signals.h"
#include "platform/win32/os_error.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

class NativeRunLock final : public RunLock {
 public:
  explicit NativeRunLock(HANDLE handle) : handle_(handle) {}
  ~NativeRunLock() override { ::CloseHandle(handle_); }  // closing the handle lets go

 private:
  HANDLE handle_;
};

// How long one wait for the lock lasts before the stop events are looked at.
constexpr DWORD kWaitStep = 100;

}  // namespace

std::unique_ptr<RunLock> lock_native_file(const std::string& native_path,
                                          std::chrono::milliseconds longest_wait) {
  using std::chrono::steady_clock;
  const steady_clock::time_point deadline = steady_clock::now() + longest_wait;
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle = ::CreateFileA(native_path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    handle = ::CreateFileA(native_path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) throw last_win_error(native_path);
  auto lock = std::make_unique<NativeRunLock>(handle);
  // A lock that waits cannot hear of Ctrl-C, so the wait is made of short
  // tries between which the stop events are looked at.
  for (;;) {
    OVERLAPPED first_byte{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &first_byte)) {
      return lock;
    }
    DWORD code = ::GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) throw win_error(code, native_path);
    std::string stop = caught_stop_event();
    if (!stop.empty()) throw Error(kStoppedBySignal, stop);
    steady_clock::time_point now = steady_clock::now();
    if (now >= deadline) return nullptr;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    ::Sleep(static_cast<DWORD>(std::min<long long>(kWaitStep, left)));
  }
}

}  // namespace vandrel::platform
