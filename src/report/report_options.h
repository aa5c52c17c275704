#pragma once
// The command line of vandrel-report.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vandrel::report {

struct ReportOptions {
  std::vector<std::string> files;  ///< logs named; none: the installation's
  std::optional<int64_t> since;    ///< first day counted (day number)
  std::optional<int64_t> until;    ///< last day counted
  size_t top = 10;                 ///< entries of each top list
  bool json = false;
  std::string html;    ///< the page to write; empty: none
  std::string output;  ///< the file for the text or JSON; empty: standard output
  std::string setup;   ///< the installation's setup file; empty: the current folder's
  bool no_calls = false;
  bool help = false;
  bool version = false;
};

/// What is wrong with a command line, in words for the usage message.
struct UsageError {
  std::string message;
};

/// Reads the arguments (without the program name). Raises `UsageError`.
ReportOptions read_options(const std::vector<std::string>& args);

/// The usage text printed by --help and after a usage error.
extern const char* const kUsage;

}  // namespace vandrel::report
