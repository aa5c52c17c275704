#pragma once
// Runs of the program under test as the unprivileged user nobody, for the
// faults that file modes make: the tests run as root, whom modes do not
// stop. Needs root (to change user), setpriv and the Linux build.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/installation.h"

namespace vandrel::testing {

/// Why runs as nobody cannot be made here, or empty text when they can.
std::string why_not_as_nobody();

/// Opens the installation to everyone (folders 0777, files 0666; its
/// parent may be searched), then gives the paths of `modes` their modes,
/// and runs the program under test as nobody with `args`, `env` added to
/// its environment as `Installation::run_program` adds it.
RunResult run_as_nobody(const Installation& bbs,
                        const std::map<std::filesystem::path, std::filesystem::perms>& modes = {},
                        const std::vector<std::string>& args = {},
                        const std::map<std::string, std::string>& env = {});

}  // namespace vandrel::testing
