#include <string>

#include "platform/console_text.h"
#include "platform/env.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {

void write_error_report(std::string_view line) {
  // No remote text may steer the console; the line ends as on Linux.
  std::string text = "vandrel: " + console_safe(line) + "\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

}  // namespace vandrel::platform
