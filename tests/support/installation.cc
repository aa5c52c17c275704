#include "support/installation.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vandrel::testing {
namespace fs = std::filesystem;

std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Neither expression is anchored, so shape alone counts: 99-99-9999 is masked too, and so are
// matching digits inside a longer number.
std::string mask_clock(std::string text) {
  static const std::regex date(R"(\d\d-\d\d-\d\d\d\d)");
  static const std::regex time(R"(\d\d:\d\d:\d\d)");
  text = std::regex_replace(text, date, "MM-DD-YYYY");
  return std::regex_replace(text, time, "HH:MM:SS");
}

std::string SetupFile::text() const {
  std::vector<std::string> lines = {reply_from, bbs_call, "", "", "", "", "", "",
                                    max_file_size, default_part_size, vandhome_dir, "",
                                    count.empty() ? std::to_string(directory_lines.size()) : count};
  lines.insert(lines.end(), directory_lines.begin(), directory_lines.end());
  return crlf(lines);
}

// VANDREL_TEST_EXE names another build of the program to test (vandrel.exe
// of the Windows build); VANDREL_TEST_RUNNER, when set, starts it (wine).
std::string vandrel_exe() {
  const char* exe = std::getenv("VANDREL_TEST_EXE");
  return exe && *exe ? exe : VANDREL_EXE;
}

Installation::Installation() {
  // mkdtemp replaces the X's in place, so `pattern` must be writable and afterwards holds the real
  // path.
  std::string pattern = (fs::temp_directory_path() / "vandrel-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  base_ = pattern;
  root_ = base_ / "bbs";
  fs::create_directory(root_);
}

Installation::~Installation() {
  // With an error_code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(base_, ignored);
}

void Installation::write(const std::string& relative, std::string_view content) const {
  fs::path path = root_ / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void Installation::make_folder(const std::string& relative) const {
  fs::create_directories(root_ / relative);
}

// An empty file reads the same as a missing one; `exists` tells them apart.
std::string Installation::read(const std::string& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Installation::exists(const std::string& relative) const {
  return fs::exists(root_ / relative);
}

void Installation::write_setup(const SetupFile& setup) const {
  write("VANDCONF.CFG", setup.text());
  // Joining an absolute path to `root_` would discard `root_` and make the folder outside the
  // installation, so only a relative home folder is made.
  if (!setup.vandhome_dir.empty() && setup.vandhome_dir.front() != '/') {
    make_folder(setup.vandhome_dir);
  }
}

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The environment of a run: the test's own, without drive mappings and
// callbook settings, plus `extra`. A run whose test names no callbook folder
// gets one of its own that holds no socket, so that a callbookd serving the
// machine's default folder never answers it.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& extra,
                                           const fs::path& no_callbook) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string_view var(*e);
    // A sysop's VANDREL_ABORT_EXIT would change the status of every abort.
    if (var.starts_with("VANDREL_DRIVE_") || var.starts_with("SAMAPI") ||
        var.starts_with("VANDREL_ABORT_EXIT=")) {
      continue;
    }
    std::string name(var.substr(0, var.find('=')));
    if (extra.count(name)) continue;
    vars.emplace_back(var);
  }
  for (const auto& [name, value] : extra) vars.push_back(name + "=" + value);
  if (!extra.count("SAMAPI_DIR")) vars.push_back("SAMAPI_DIR=" + no_callbook.string());
  return vars;
}

}  // namespace

RunResult Installation::run_program(const std::string& program,
                                    const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env) const {
  fs::path out_path = base_ / "stdout.txt";
  fs::path err_path = base_ / "stderr.txt";
  std::vector<std::string> vars = child_environment(env, base_ / "no-callbook");
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(root_.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The program gets only the three standard descriptors, none that the
    // test or its runner left open, so that a test of its open-file limit
    // counts on them alone.
    if (close_range(3, ~0u, 0) != 0) {
      for (int fd = 3; fd < 1024; ++fd) close(fd);
    }
    execvpe(program.c_str(), argv.data(), envp.data());  // a runner may be found on PATH
    _exit(127);
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  RunResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

pid_t Installation::start(uint64_t file_size_limit, const std::map<std::string, std::string>& env) const {
  std::vector<std::string> vars = child_environment(env, base_ / "no-callbook");
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = vandrel_exe();
  char* argv[] = {program.data(), nullptr};
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int none = open("/dev/null", O_RDWR);
    // A session of its own: a test that stops the program with SIGSTOP
    // would otherwise see it sent SIGHUP and SIGCONT by the kernel, should
    // the test's process group become orphaned while it is stopped (a
    // background process of another test ending under ctest), and the run
    // end as an abort.
    if (none < 0 || chdir(root_.c_str()) != 0 || setsid() < 0) _exit(126);
    dup2(none, 0);
    dup2(none, 1);
    dup2(none, 2);
    if (file_size_limit != 0) {
      struct rlimit limit = {file_size_limit, file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // The test process may have stop signals blocked or ignored; the
    // program starts with their defaults, as from a shell.
    sigset_t none_blocked;
    sigemptyset(&none_blocked);
    sigprocmask(SIG_SETMASK, &none_blocked, nullptr);
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGXFSZ}) signal(number, SIG_DFL);
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  return pid;
}

// This reaps the child, so call it once for each pid. A timeout also gives -1, just like a signal
// sent by the test.
int wait_for_exit(pid_t pid, int seconds) {
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult Installation::run(const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env) const {
  const char* runner = std::getenv("VANDREL_TEST_RUNNER");
  if (!runner || !*runner) return run_program(vandrel_exe(), args, env);
  // With a runner and args {"X"}, the child's argv is the runner, the executable, then "X".
  std::vector<std::string> runner_args = {vandrel_exe()};
  runner_args.insert(runner_args.end(), args.begin(), args.end());
  return run_program(runner, runner_args, env);
}

}  // namespace vandrel::testing
