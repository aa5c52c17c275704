// The report's Env of an installation in another folder: every call that
// takes a path hands the system the path as seen from that folder (a call
// left to the wrapper would reach the system with the path as given, and
// look in the current folder), and the calls without a path go through as
// they are.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "report/folder_env.h"
#include "support/recording_env.h"

namespace vandrel::report {
namespace {

using testing::MarkedInput;
using testing::RecordingEnv;

TEST(FolderEnv, EveryCallThatTakesAPathLooksInTheInstallationsFolder) {
  MarkedInput file(3);
  struct Case {
    std::function<void(platform::Env&)> make;
    std::string reached;  // as the system below notes it
  } cases[] = {
      {[](platform::Env& e) { e.open_read("HOME/VANDACT.LOG"); }, "open_read INST/HOME/VANDACT.LOG"},
      {[](platform::Env& e) { e.open_read_whole("A"); }, "open_read_whole INST/A"},
      {[](platform::Env& e) { e.open_append("A"); }, "open_append INST/A"},
      {[](platform::Env& e) { e.open_create("A"); }, "open_create INST/A"},
      {[](platform::Env& e) { e.open_raw("A"); }, "open_raw INST/A"},
      {[](platform::Env& e) { e.open_mapped("VANDREL.JNL", 8192); }, "open_mapped INST/VANDREL.JNL 8192"},
      {[](platform::Env& e) { e.open_existing_raw("A"); }, "open_existing_raw INST/A"},
      {[](platform::Env& e) { e.open_to_mend("A"); }, "open_to_mend INST/A"},
      {[](platform::Env& e) { e.open_shared("A"); }, "open_shared INST/A"},
      {[](platform::Env& e) { e.file_length("A"); }, "file_length INST/A"},
      {[](platform::Env& e) { e.folder_lengths("AREA/"); }, "folder_lengths INST/AREA/"},
      {[](platform::Env& e) { e.remove_file("A"); }, "remove_file INST/A"},
      {[&](platform::Env& e) { e.park_request_file("REQDIR.IN", file); }, "park_request_file INST/REQDIR.IN 3"},
      {[](platform::Env& e) { e.handover_files("REQDIR.IN"); }, "handover_files INST/REQDIR.IN"},
      {[](platform::Env& e) { e.replace_file(".A.new", "A"); }, "replace_file INST/.A.new INST/A"},
      {[](platform::Env& e) { e.find_files("AREA/*.ZIP"); }, "find_files INST/AREA/*.ZIP"},
      {[](platform::Env& e) { e.file_exists("A"); }, "file_exists INST/A"},
      {[](platform::Env& e) { e.folder_file_names("HOME/"); }, "folder_file_names INST/HOME/"},
      {[](platform::Env& e) { e.folder_exists("AREA/"); }, "folder_exists INST/AREA/"},
      {[](platform::Env& e) { e.path_kind("A"); }, "path_kind INST/A"},
      {[](platform::Env& e) { e.folder_allows("HOME/", platform::FolderAccess::kWrite); },
       "folder_allows INST/HOME/ w"},
      {[](platform::Env& e) { e.file_allows("A", platform::FileAccess::kRead); }, "file_allows INST/A r"},
      {[](platform::Env& e) { e.owner_name(""); }, "owner_name INST/"},
      {[](platform::Env& e) { e.lock_run("VANDREL.LCK", std::chrono::milliseconds(0)); },
       "lock_run INST/VANDREL.LCK 0"},
      // The setup file by its usual name is the one named; absolute paths
      // and drives stay as they are; the rest of the machine is the system's.
      {[](platform::Env& e) { e.open_read("VANDCONF.CFG"); }, "open_read INST/SETUP.CFG"},
      {[](platform::Env& e) { e.open_read("/var/log/VANDACT.LOG"); }, "open_read /var/log/VANDACT.LOG"},
      {[](platform::Env& e) { e.file_exists("D:\\FILES\\INDEX"); }, "file_exists D:\\FILES\\INDEX"},
      {[](platform::Env& e) { e.get_env("SAMAPI"); }, "get_env SAMAPI"},
      {[](platform::Env& e) { e.now(); }, "now"},
  };
  for (const Case& c : cases) {
    RecordingEnv system;
    FolderEnv installation(system, "INST/SETUP.CFG");
    c.make(installation);
    EXPECT_EQ(system.calls, std::vector<std::string>{c.reached}) << c.reached;
  }
}

}  // namespace
}  // namespace vandrel::report
