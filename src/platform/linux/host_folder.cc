#include "platform/linux/host_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include <string>

#include "platform/error.h"
#include "platform/linux/host_path.h"

namespace vandrel::platform {

namespace {

// 1 for a folder, 0 for something else, -1 for nothing there.
int folder_state(std::string host) {
  if (host.empty()) host = ".";
  struct stat status;
  if (::stat(host.c_str(), &status) != 0) return errno == ENOENT ? -1 : 0;
  return S_ISDIR(status.st_mode) ? 1 : 0;
}

}  // namespace

bool host_folder_exists(std::string_view path) {
  try {
    // The spelling given first: a folder missing so may exist in another case.
    int state = folder_state(exact_host_path(path));
    if (state < 0) state = folder_state(host_path(path));
    return state > 0;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace vandrel::platform
