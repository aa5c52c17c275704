/*
 * Sends bytes to the standard output handle in pieces, returning without an error when a write
 * fails.
 */
#include "platform/standard_output.h"

#include "platform/win32/windows_api.h"

namespace vandrel::platform {

void write_standard_output(std::string_view bytes) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD size = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
    // Without the zero check, a write that takes nothing would repeat forever.
    if (!::WriteFile(out, bytes.data(), size, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace vandrel::platform
