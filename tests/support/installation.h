#pragma once
// A throwaway BBS installation for end-to-end tests: a temporary folder with
// a setup file, areas and a request file, in which the real executable is
// run. Files are compared bytes exact; dates and times are masked.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::testing {

/// What a run of a program left behind.
struct RunResult {
  int exit_status = -1;  ///< -1 when it was killed by a signal
  std::string out;       ///< standard output
  std::string err;       ///< standard error
};

/// The lines joined, each ended by carriage return and line feed.
std::string crlf(std::initializer_list<std::string_view> lines);
std::string crlf(const std::vector<std::string>& lines);

/// `text` with every date mm-dd-yyyy shown as "MM-DD-YYYY" and every time
/// hh:mm:ss as "HH:MM:SS".
std::string mask_clock(std::string text);

/// The settings of a setup file, with the values most tests want.
struct SetupFile {
  std::string reply_from = "REQDIR";
  std::string bbs_call = "Q5ZZZ";
  std::string max_file_size = "50000";
  std::string default_part_size = "2000";
  std::string vandhome_dir = "HOME/";
  std::vector<std::string> directory_lines;  ///< "~ NAME ~ PATH ~ DESCRIPTION"
  std::string count;  ///< line 13; empty: the number of directory lines

  std::string text() const;
};

class Installation {
 public:
  Installation();
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  const std::filesystem::path& root() const { return root_; }

  /// Writes a file below the installation, making its folders.
  void write(const std::string& relative, std::string_view content) const;
  /// Makes a folder below the installation.
  void make_folder(const std::string& relative) const;
  /// The content of a file below the installation ("" when missing).
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  /// Writes VANDCONF.CFG and makes the home folder.
  void write_setup(const SetupFile& setup) const;

  /// Runs `program` in the installation with `args`; `env` is added to (or
  /// overrides) the environment, in which VANDREL_DRIVE_*, SAMAPI* and
  /// VANDREL_ABORT_EXIT are cleared first; without a SAMAPI_DIR in `env` the
  /// run looks for its callbook in a folder of its own that holds none. A
  /// run that takes longer than a minute is killed.
  RunResult run_program(const std::string& program, const std::vector<std::string>& args = {},
                        const std::map<std::string, std::string>& env = {}) const;
  /// Runs the vandrel executable under test.
  RunResult run(const std::vector<std::string>& args = {},
                const std::map<std::string, std::string>& env = {}) const;
  /// Starts the vandrel executable under test in the installation without
  /// waiting for it (for a test that signals or kills it, or starts several
  /// at once), in a session of its own; its standard output and error are
  /// dropped. A
  /// `file_size_limit` other than 0 is the largest file, in bytes, that it
  /// may write (as `ulimit -f` sets it); `env` is added to its environment
  /// as for `run_program`.
  pid_t start(uint64_t file_size_limit = 0, const std::map<std::string, std::string>& env = {}) const;

 private:
  std::filesystem::path base_;  // holds the installation and the captured output
  std::filesystem::path root_;
};

/// Waits for a program that `Installation::start` started: its exit status,
/// or -1 when a signal ended it. One still running after `seconds` is
/// killed.
int wait_for_exit(pid_t pid, int seconds = 60);

/// The path of the vandrel executable under test: VANDREL_TEST_EXE when set
/// (with VANDREL_TEST_RUNNER, when set, as the program that starts it).
std::string vandrel_exe();

}  // namespace vandrel::testing
