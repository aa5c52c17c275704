#include "run/installation_check.h"

#include <algorithm>

#include "intake/part_file_check.h"
#include "platform/dos_path.h"
#include "run/setup_check.h"
#include "base/text.h"

namespace vandrel {
namespace {

std::string quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

// The faults of a folder that the program appends file names to, on setup
// line `line`; `what` names the folder ("the home folder \"HOME/\"").
void check_folder(platform::Env& env, std::string_view path, int line, const std::string& what,
                  std::vector<SetupFault>& faults) {
  if (path.empty()) return;  // the current folder
  std::string prefix = setup_line_prefix(line) + what;
  if (!platform::is_path_separator(path.back()))
    faults.push_back({line, prefix + " does not end in \\ or /"});
  char drive = platform::split_dos_path(path).drive;
  if (drive != 0) {
    std::string problem = env.drive_problem(drive);
    if (!problem.empty()) {
      faults.push_back({line, prefix + " is on drive " + drive + ":, " + problem});
      return;
    }
  }
  if (!env.folder_exists(path)) faults.push_back({line, prefix + " does not exist"});
}

void check_areas(platform::Env& env, const CheckedSetup& checked, std::vector<SetupFault>& faults) {
  for (size_t i = 0; i < checked.areas.size(); ++i) {
    const CheckedArea& area = checked.areas[i];
    if (area.entry.name.empty()) {
      faults.push_back({area.line, setup_line_prefix(area.line) +
                                       "the area name is empty, so no request can list this area"});
    } else {
      // Requests reach the first area of a name; a later one only by search.
      for (size_t j = 0; j < i; ++j) {
        if (text::equal_ignoring_case(checked.areas[j].entry.name, area.entry.name)) {
          faults.push_back({area.line, setup_line_prefix(area.line) + "the area name " +
                                           area.entry.name + " is taken by line " +
                                           std::to_string(checked.areas[j].line) + " already"});
          break;
        }
      }
    }
    check_folder(env, area.entry.path, area.line,
                 "the folder " + quoted(area.entry.path) + " of area " + area.entry.name, faults);
  }
}

}  // namespace

std::vector<std::string> check_installation(platform::Env& env) {
  CheckedSetup checked = check_setup_file(env);
  std::vector<SetupFault> setup_faults = checked.faults;
  if (checked.settings_read) {
    check_folder(env, checked.setup.vandhome_dir, kHomeFolderLine,
                 "the home folder " + quoted(checked.setup.vandhome_dir), setup_faults);
  }
  check_areas(env, checked, setup_faults);
  std::stable_sort(setup_faults.begin(), setup_faults.end(),
                   [](const SetupFault& a, const SetupFault& b) { return a.line < b.line; });

  std::vector<std::string> faults;
  for (SetupFault& fault : setup_faults) faults.push_back(std::move(fault.text));
  for (std::string& fault : check_part_file(env)) faults.push_back(std::move(fault));
  return faults;
}

}  // namespace vandrel
