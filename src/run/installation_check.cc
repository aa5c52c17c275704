/*
 * Gathers what would hinder a run, or may not be meant, into one list of findings: the state of
 * folders and files, the setup lines, two environment variables and the callbook. Faults tied to a
 * setup line first go into a list of their own, which is sorted by line and then moved into the
 * findings; the other checks add theirs directly or are copied over. A flag on each finding tells
 * a note from an error.
 */
#include "run/installation_check.h"

#include <algorithm>

#include "run/lock_wait.h"
#include "run/part_file_check.h"
#include "lookup/callbook_presence.h"
#include "platform/dos_path.h"
#include "run/abort_status.h"
#include "run/setup_check.h"
#include "run/write_access_check.h"
#include "base/text.h"

namespace vandrel {
namespace {

std::string quoted(std::string_view path) { return "\"" + shown_text(path) + "\""; }

// The line is kept as a number beside the text that already shows it, because the later sort needs
// it: compared as text, 10 would come before 9.
void add(std::vector<SetupFault>& faults, int line, const std::string& what, bool note = false) {
  faults.push_back({line, setup_line_prefix(line) + (note ? std::string(kNoteMark) : "") + what,
                    note});
}

// The faults of a folder that the program appends file names to, on setup
// line `line`; `what` names the folder ("the home folder \"HOME/\"").
// Whether the folder is there to be looked into.
bool check_folder(platform::Env& env, std::string_view path, int line, const std::string& what,
                  std::vector<SetupFault>& faults) {
  if (path.empty()) return true;  // the current folder
  // File names are appended straight to the path, so "HOME" would turn "VANDREL.REP" into
  // "HOMEVANDREL.REP". The folder itself can still be examined, so the check goes on.
  if (!platform::is_path_separator(path.back())) add(faults, line, what + " does not end in \\ or /");
  char drive = platform::split_dos_path(path).drive;
  // A drive of 0 means that the path names none. A drive with a problem ends the check here, so
  // the same cause is not reported again as a missing folder.
  if (drive != 0) {
    std::string problem = env.drive_problem(drive);
    if (!problem.empty()) {
      add(faults, line, what + " is on drive " + drive + ":, " + problem);
      return false;
    }
  }
  // Each case but a folder adds one fault and falls to the false below, on which the callers skip
  // their own tests of the folder.
  switch (env.path_kind(path)) {
    case platform::PathKind::kFolder: return true;
    case platform::PathKind::kNothing: add(faults, line, what + " does not exist"); break;
    case platform::PathKind::kFile: add(faults, line, what + " is a file, not a folder"); break;
    case platform::PathKind::kOther: add(faults, line, what + " is not a folder"); break;
    case platform::PathKind::kNoAccess:
      add(faults, line, what + " cannot be reached: this user may not search a folder on its way");
      break;
  }
  return false;
}

void check_home(platform::Env& env, const std::string& home, std::vector<SetupFault>& faults) {
  std::string what = "the home folder " + quoted(home);
  if (!check_folder(env, home, kHomeFolderLine, what, faults)) return;
  // The current folder is the installation's, checked as such.
  if (!home.empty() && !env.folder_allows(home, platform::FolderAccess::kWrite)) {
    add(faults, kHomeFolderLine,
        what + " cannot be written by this user: the run keeps its activity logs and the "
               "rotating trailer there" + write_mend_command(env, home));
  }
  // Tested even when the folder cannot be written, so one home can earn both findings. With an
  // empty `home` the name is looked up in the current folder.
  if (!env.file_exists(home + "VANDREL.REP")) {
    add(faults, kHomeFolderLine,
        (home.empty() ? std::string("the current folder") : what) +
            " holds no VANDREL.REP, so information requests are answered that the sysop has "
            "not provided it",
        true);
  }
}

void check_areas(platform::Env& env, const CheckedSetup& checked, std::vector<SetupFault>& faults) {
  for (size_t i = 0; i < checked.areas.size(); ++i) {
    const CheckedArea& area = checked.areas[i];
    // Unnamed areas skip the comparison below, so two of them are each reported as empty and not
    // as taken.
    if (area.entry.name.empty()) {
      add(faults, area.line, "the area name is empty, so no request can list this area");
    } else {
      // Requests reach the first area of a name; a later one only by search.
      for (size_t j = 0; j < i; ++j) {
        // Looking only at earlier areas and stopping at the first match gives a repeated name one
        // fault: of "A", "B" and "a", only the third is reported, against the line of the first.
        if (text::equal_ignoring_case(checked.areas[j].entry.name, area.entry.name)) {
          add(faults, area.line,
              "the area name " + area.entry.name + " is taken by line " +
                  std::to_string(checked.areas[j].line) + " already");
          break;
        }
      }
    }
    const std::string& path = area.entry.path;
    std::string name = shown_text(area.entry.name);
    std::string what = "the folder " + quoted(path) + " of area " + name;
    if (!check_folder(env, path, area.line, what, faults)) continue;
    // An empty path has passed `check_folder`, and both tests then look at the current folder.
    // INDEX is looked for only in a readable folder, so one cause does not give two findings.
    if (!env.folder_allows(path, platform::FolderAccess::kRead)) {
      add(faults, area.line, what + " cannot be read by this user, so it lists no file");
    } else if (!env.file_exists(path + "INDEX")) {
      add(faults, area.line, "area " + name + " has no INDEX, so a search finds nothing there",
          true);
    }
  }
}

// The current folder receives the reply, hold and error files and loses the
// request file at the end of every run.
void check_installation_folder(platform::Env& env, std::vector<CheckFinding>& findings) {
  if (!env.folder_allows("", platform::FolderAccess::kWrite)) {
    findings.push_back({"the installation folder (the current one) cannot be written by this "
                        "user: the run writes REQDIR.OUT, the hold files and ERROR.LOG there and "
                        "deletes the request file" + write_mend_command(env, "")});
  }
}

// The reply file of a run without a command tail.
void check_reply_file(platform::Env& env, std::vector<CheckFinding>& findings) {
  constexpr std::string_view kReplyFile = "REQDIR.OUT";
  // The fault's line number is not used here; the file name takes its place as the prefix.
  if (std::optional<SetupFault> fault = reply_file_fault(env, kReplyFile)) {
    findings.push_back({std::string(kReplyFile) + ": " + (fault->note ? std::string(kNoteMark) : "") +
                            fault->text,
                        fault->note});
  }
}

void check_callbook(platform::Env& env, std::vector<CheckFinding>& findings) {
  if (lookup::callbook_present(env)) return;
  int number = static_cast<int>(lookup::announced_multiplex_number(env));
  // The place may be empty, in which case the brackets are left out of the message too.
  std::string place = env.multiplex_place(number);
  findings.push_back({"callsign database: " + std::string(kNoteMark) +
                          "none answers on multiplex number " + std::to_string(number) +
                          (place.empty() ? "" : " (" + place + ")") +
                          ", so the replies greet no requester by name",
                      true});
}

void check_lock_wait(platform::Env& env, std::vector<CheckFinding>& findings) {
  std::string value = env.get_env(kLockWaitVariable);
  // An unset variable reads as empty text and is no fault, as the default wait then applies.
  if (value.empty() || read_lock_wait(value)) return;
  findings.push_back({std::string(kLockWaitVariable) + ": \"" + value +
                      "\" is no number of seconds, so a run waits up to " +
                      lock_wait_in_words(kDefaultLockWait) + " for another run"});
}

}  // namespace

std::vector<CheckFinding> check_installation(platform::Env& env) {
  std::vector<CheckFinding> findings;
  check_installation_folder(env, findings);

  CheckedSetup checked = check_setup_file(env);
  // Starts from the faults of the setup file itself, so that those of the home and area folders
  // are sorted in among them.
  std::vector<SetupFault> setup_faults = checked.faults;
  // Unless the settings were read, `vandhome_dir` says nothing about the installation, so the home
  // folder is not judged.
  if (checked.settings_read) check_home(env, checked.setup.vandhome_dir, setup_faults);
  check_areas(env, checked, setup_faults);
  // The folder checks append after the setup file's faults, so the lines are out of order until
  // here. A stable sort keeps the faults of one line in the order they were found, the setup
  // file's own before the folder's.
  std::stable_sort(setup_faults.begin(), setup_faults.end(),
                   [](const SetupFault& a, const SetupFault& b) { return a.line < b.line; });
  for (SetupFault& fault : setup_faults) findings.push_back({std::move(fault.text), fault.note});

  check_reply_file(env, findings);
  for (SetupFault& fault : check_part_file(env, checked.setup))
    findings.push_back({std::move(fault.text), fault.note});
  // Stays without a value when the settings were not read, which keeps that case apart from an
  // empty home, meaning the current folder.
  std::optional<std::string_view> home;
  if (checked.settings_read) home = checked.setup.vandhome_dir;
  for (std::string& fault : check_written_files(env, home)) findings.push_back({std::move(fault)});
  if (std::string fault = abort_exit_fault(env); !fault.empty()) findings.push_back({fault});
  check_lock_wait(env, findings);
  check_callbook(env, findings);
  return findings;
}

}  // namespace vandrel
