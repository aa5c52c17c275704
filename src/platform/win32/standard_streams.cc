#include "platform/standard_streams.h"

#include <initializer_list>

#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

// Whether `handle` is no open handle of this process: none was given, or
// the value names nothing (a parent that closed the stream, or passed a
// handle this process does not hold).
bool is_closed(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  ::SetLastError(NO_ERROR);
  return ::GetFileType(handle) == FILE_TYPE_UNKNOWN && ::GetLastError() == ERROR_INVALID_HANDLE;
}

}  // namespace

void open_closed_standard_streams() {
  for (DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (!is_closed(::GetStdHandle(stream))) continue;
    DWORD access = stream == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    HANDLE null = ::CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null != INVALID_HANDLE_VALUE) ::SetStdHandle(stream, null);
  }
}

}  // namespace vandrel::platform
