#include "platform/linux/host_folder.h"

#include <sys/stat.h>

#include <string>

#include "platform/error.h"
#include "platform/linux/host_path.h"

namespace vandrel::platform {

bool host_folder_exists(std::string_view path) {
  std::string host;
  try {
    host = host_path(path);
  } catch (const Error&) {
    return false;
  }
  if (host.empty()) host = ".";
  struct stat status;
  return ::stat(host.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace vandrel::platform
