// The Windows half of the closed standard streams: a missing or invalid
// standard handle is replaced by one on NUL; one that is there stays.

#include <gtest/gtest.h>

#include "platform/standard_streams.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

TEST(Win32StandardStreams, AMissingOrInvalidHandleIsReplacedByNul) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  // No output handle at all, and an error handle whose value names nothing
  // (a handle that was closed).
  HANDLE closed = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  ::CloseHandle(closed);
  ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  ::SetStdHandle(STD_ERROR_HANDLE, closed);

  open_closed_standard_streams();
  HANDLE new_output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE new_error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  EXPECT_TRUE(::WriteFile(new_output, "x", 1, &written, nullptr)) << "output on NUL takes writes";
  EXPECT_TRUE(::WriteFile(new_error, "x", 1, &written, nullptr)) << "error on NUL takes writes";
  EXPECT_EQ(::GetStdHandle(STD_INPUT_HANDLE), input) << "an open handle stays";

  ::SetStdHandle(STD_OUTPUT_HANDLE, output);
  ::SetStdHandle(STD_ERROR_HANDLE, error);
  ::CloseHandle(new_output);
  ::CloseHandle(new_error);
}

}  // namespace
}  // namespace vandrel::platform
