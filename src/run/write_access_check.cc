#include "run/write_access_check.h"

#include "platform/dos_path.h"
#include "run/setup_check.h"

namespace vandrel {
namespace {

struct WrittenFile {
  std::string_view name;
  std::string_view use;  // what the run does with it, after "a run "
  // The run lock is taken on a lock file that may only be read as well:
  // that one must be readable.
  platform::FileAccess access = platform::FileAccess::kWrite;
};

// In the current folder (the reply and hold files are found by *.OUT).
constexpr WrittenFile kInstallationFiles[] = {
    {"ERROR.LOG", "records its errors there"},
    {"VANDREL.LCK", "takes its run lock on it and aborts without it", platform::FileAccess::kRead},
};

constexpr WrittenFile kHomeFiles[] = {
    {"INPUT.TXT", "keeps its input log there"},
    {"VANDACT.LOG", "logs every request there"},
    {"ROTATE.TRL", "takes the next rotating trailer line from it"},
};

constexpr WrittenFile kReplyFile{"", "appends replies to it"};

// A path as the shell takes it: a path without a drive letter is one of
// the host, whose folders a `/` separates.
std::string shell_path(std::string_view path) {
  std::string shown = shown_text(path);
  if (platform::split_dos_path(path).drive == 0) {
    for (char& c : shown) {
      if (c == '\\') c = '/';
    }
  }
  return shown;
}

void check_file(platform::Env& env, std::string_view path, const WrittenFile& file,
                std::vector<std::string>& faults) {
  if (env.file_allows(path, file.access)) return;
  bool read = file.access == platform::FileAccess::kRead;
  faults.push_back("\"" + shown_text(path) + "\" cannot be " + (read ? "read" : "written") +
                   " by this user, and a run " + std::string(file.use) +
                   write_mend_command(env, path, file.access));
}

}  // namespace

std::string write_mend_command(platform::Env& env, std::string_view path,
                               platform::FileAccess access) {
  std::string user = env.user_name();
  if (user.empty()) {
    // A host without owners (Windows): only the read-only mark stops a
    // writer that the access lists let in.
    std::string target = shown_text(path);
    for (char& c : target) {
      if (c == '/') c = '\\';
    }
    return " (mend it: attrib -r " + target + ")";
  }
  std::string owner = env.owner_name(path);
  std::string target = path.empty() ? "." : shell_path(path);
  if (owner == user) {
    return std::string(" (as root: chmod ") + (access == platform::FileAccess::kRead ? "u+r " : "u+w ") +
           target + ")";
  }
  return " (as root: chown " + user + ": " + target + ")";
}

std::vector<std::string> check_written_files(platform::Env& env,
                                             std::optional<std::string_view> home) {
  std::vector<std::string> faults;
  for (const std::string& name : env.find_files("*.OUT")) check_file(env, name, kReplyFile, faults);
  for (const WrittenFile& file : kInstallationFiles) check_file(env, file.name, file, faults);
  if (!home) return faults;
  for (const WrittenFile& file : kHomeFiles)
    check_file(env, std::string(*home) + std::string(file.name), file, faults);
  return faults;
}

}  // namespace vandrel
