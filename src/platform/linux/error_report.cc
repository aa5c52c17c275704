#include <unistd.h>

#include <string>

#include "platform/env.h"

namespace vandrel::platform {

void write_error_report(std::string_view line) {
  std::string text = "vandrel: ";
  for (char c : line) {
    unsigned char u = static_cast<unsigned char>(c);
    text += (u < 32 || u == 127) ? '.' : c;  // no remote text may steer the terminal
  }
  text += '\n';
  ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

}  // namespace vandrel::platform
