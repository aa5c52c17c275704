#include "platform/standard_output.h"

#include <unistd.h>

#include <cerrno>

namespace vandrel::platform {

void write_standard_output(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace vandrel::platform
