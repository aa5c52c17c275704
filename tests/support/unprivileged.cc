/*
 * Tells whether the program can be run as user 65534 here, and runs it so through setpriv once the
 * installation's modes are set.
 */
#include "support/unprivileged.h"

#include <unistd.h>

#include <cstdlib>

namespace vandrel::testing {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";

}  // namespace

std::string why_not_as_nobody() {
  if (::geteuid() != 0) return "only root can run a program as another user";
  if (!fs::exists(kSetpriv)) return "no setpriv";
  // Another build under test (the Windows one, run by wine) knows no Unix modes.
  if (std::getenv("VANDREL_TEST_EXE") != nullptr) return "needs the Linux build";
  return {};
}

RunResult run_as_nobody(const Installation& bbs, const std::map<fs::path, fs::perms>& modes,
                        const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env) {
  // Mode 0711 lets other users pass through the parent folder without listing it; the installation
  // could not be reached otherwise.
  fs::permissions(bbs.root().parent_path(), fs::perms(0711));
  for (const auto& entry : fs::recursive_directory_iterator(bbs.root())) {
    // fs::permissions follows symlinks, so a link would have its target's mode changed.
    if (entry.is_symlink()) continue;
    fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0777) : fs::perms(0666));
  }
  fs::permissions(bbs.root(), fs::perms(0777));
  // Set last, or the general opening above would overwrite the modes a test asks for.
  for (const auto& [path, perms] : modes) fs::permissions(path, perms);
  std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups", vandrel_exe()};
  command.insert(command.end(), args.begin(), args.end());
  return bbs.run_program(kSetpriv, command, env);
}

}  // namespace vandrel::testing
