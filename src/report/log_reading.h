#pragma once
// Reads activity logs, plain or compressed, into the figures, one line at a
// time through the line reader vandrel reads its own files with.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "report/usage_figures.h"
#include "setup/setup_file.h"

namespace vandrel::report {

/// Reads the log at `path` into `figures` and adds its summary to
/// `figures.files`. A file that cannot be opened or read to its end is noted
/// in its summary (what was read of it counts); it raises nothing.
void read_log(platform::Env& env, std::string_view path, UsageFigures& figures);

/// The setup file of the installation in the current folder; nothing when
/// there is none. Raises the error of a setup file that cannot be loaded.
std::optional<Setup> installation_setup(platform::Env& env);

/// The activity logs of an installation in its home folder: VANDACT.LOG and
/// the rotated VANDACT.LOG.1, VANDACT.LOG.2.gz and so on, oldest first. An
/// installation without any log gives none.
std::vector<std::string> installation_logs(platform::Env& env, const Setup& setup);

}  // namespace vandrel::report
