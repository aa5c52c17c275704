/*
 * Sends one line, prefixed and made console-safe, to standard error.
 */
#include <unistd.h>

#include <string>

#include "platform/console_text.h"
#include "platform/env.h"

namespace vandrel::platform {

void write_error_report(std::string_view line) {
  std::string text = "vandrel: " + console_safe(line) + "\n";
  // One unbuffered call; a failed write raises nothing.
  ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

}  // namespace vandrel::platform
