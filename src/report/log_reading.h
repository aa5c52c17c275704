#pragma once
// Reads activity logs and error logs, plain or compressed, into the figures,
// one bounded line at a time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "report/usage_figures.h"
#include "setup/setup_file.h"

namespace vandrel::report {

/// Whether `path` names an error log (ERROR.LOG or one of its rotated
/// copies), told from its file name.
bool is_error_log(std::string_view path);

/// Reads the log at `path` ("-": standard input) into `figures`, as an
/// error log when its name says so, and adds its summary to
/// `figures.files`. A file that cannot be opened or read to its end is
/// noted in its summary (what was read of it counts); it raises nothing.
void read_log(platform::Env& env, std::string_view path, UsageFigures& figures);

/// The setup file of the installation in the current folder; nothing when
/// there is none. Raises the error of a setup file that cannot be loaded.
std::optional<Setup> installation_setup(platform::Env& env);

/// The logs of an installation and what was noticed finding them.
struct InstallationLogs {
  std::vector<std::string> paths;     ///< oldest first, error logs first
  std::vector<std::string> warnings;  ///< gaps in the rotation, dated copies
};

/// The logs of an installation: ERROR.LOG in its folder and the activity
/// log VANDACT.LOG in its home folder, each with its rotated copies
/// (VANDACT.LOG.1, VANDACT.LOG.2.gz, ...; logrotate's dated ones,
/// VANDACT.LOG-20261201.gz, too). A number missing in the rotation is
/// named in a warning and the copies beyond it are read all the same.
InstallationLogs installation_logs(platform::Env& env, const Setup& setup);

/// `paths` with each file named again after its first naming left out.
std::vector<std::string> without_repeats(const std::vector<std::string>& paths);

}  // namespace vandrel::report
