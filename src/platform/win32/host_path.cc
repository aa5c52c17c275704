/*
 * Rewrites and joins paths purely as text, without asking Windows whether they exist.
 */
#include "platform/win32/host_path.h"

#include "platform/error.h"

namespace vandrel::platform {

std::string native_path(std::string_view path) {
  size_t zero = path.find('\0');
  if (zero != std::string_view::npos) throw Error(kBadFileName, path.substr(0, zero));
  std::string native(path);
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return native;
}

std::string join_native(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // `X:` gets no separator, since `X:\name` would start at the root, not the drive's current
  // folder.
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  path.append(name);
  return path;
}

}  // namespace vandrel::platform
