/*
 * Throws an errno value as a numbered `Error` whose text reads like "epoll_ctl: " followed by the
 * system's message.
 */
#include "callbookd/linux/os_error.h"

#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/linux/os_error.h"

namespace vandrel::callbook {

void raise_os_error(int errno_value, std::string_view what) {
  throw Error(platform::errno_error_number(errno_value, what),
              std::string(what) + ": " + std::strerror(errno_value));
}

}  // namespace vandrel::callbook
