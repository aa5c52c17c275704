/*
 * Maps paths as an installation names them to paths the wrapped system can open, by putting the
 * setup file's folder in front of relative ones.
 */
#include "report/folder_env.h"

#include "setup/setup_file.h"

namespace vandrel::report {

// folder_ is worked out from setup_file_, so setup_file_ has to stay declared before it.
FolderEnv::FolderEnv(platform::Env& env, std::string setup_file)
    : EnvWrapper(env), env_(env), setup_file_(std::move(setup_file)), folder_(folder_of(setup_file_)) {}

std::string FolderEnv::in_folder(std::string_view path) const {
  if (path == kSetupFileName) return setup_file_;
  const bool absolute = path.starts_with('/') || path.starts_with('\\') ||
                        (path.size() >= 2 && path[1] == ':');
  if (absolute || folder_.empty()) return std::string(path);
  return folder_ + std::string(path);
}

std::string folder_of(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace vandrel::report
