// The check's lines for files a run must write but this user may not, and
// the commands that mend them, over a system in memory that says who owns
// what and which files are barred.

#include "run/write_access_check.h"

#include <gtest/gtest.h>

#include <set>

#include "support/memory_env.h"

namespace vandrel {
namespace {

class Barred : public testing::MemoryEnv {
 public:
  std::string user;
  std::map<std::string, std::string, std::less<>> owners;
  std::set<std::string, std::less<>> barred;  // neither read nor written
  // As the host answers: a missing file is the folder's question.
  bool file_allows(std::string_view path, platform::FileAccess) override {
    return !barred.contains(path) || !files.contains(path);
  }
  std::string owner_name(std::string_view path) override {
    auto found = owners.find(path);
    return found == owners.end() ? user : found->second;
  }
  std::string user_name() override { return user; }
};

TEST(WriteMendCommand, NamesTheCommandOfTheHost) {
  struct Case {
    std::string user, owner, path;
    platform::FileAccess access;
    std::string command;
  } cases[] = {
      {"vandrel", "root", "REQDIR.OUT", platform::FileAccess::kWrite,
       " (as root: chown vandrel: REQDIR.OUT)"},
      {"vandrel", "vandrel", "home\\VANDACT.LOG", platform::FileAccess::kWrite,
       " (as root: chmod u+w home/VANDACT.LOG)"},
      {"vandrel", "vandrel", "VANDREL.LCK", platform::FileAccess::kRead,
       " (as root: chmod u+r VANDREL.LCK)"},
      {"vandrel", "root", "", platform::FileAccess::kWrite, " (as root: chown vandrel: .)"},
      {"", "", "home/ROTATE.TRL", platform::FileAccess::kWrite,
       " (mend it: attrib -r home\\ROTATE.TRL)"},
  };
  for (const Case& c : cases) {
    Barred env;
    env.user = c.user;
    env.owners[c.path] = c.owner;
    EXPECT_EQ(write_mend_command(env, c.path, c.access), c.command) << c.path;
  }
}

TEST(CheckWrittenFiles, NamesOnlyTheBarredFilesThatARunWrites) {
  Barred env;
  env.user = "vandrel";
  for (const char* name :
       {"REQDIR.OUT", "3000.OUT", "ERROR.LOG", "NOTES.TXT", "HOME/VANDACT.LOG", "HOME/ROTATE.TRL"})
    env.files[name] = "";
  // A barred file a run never writes is none of the check's business, and
  // a missing one is made by the run.
  env.barred = {"3000.OUT", "NOTES.TXT", "VANDREL.LCK", "HOME/VANDACT.LOG", "HOME/ROTATE.TRL"};
  env.owners["3000.OUT"] = "root";
  std::vector<std::string> faults = check_written_files(env, std::string_view("HOME/"));
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "\"3000.OUT\" cannot be written by this user, and a run appends replies "
                        "to it (as root: chown vandrel: 3000.OUT)",
                        "\"HOME/VANDACT.LOG\" cannot be written by this user, and a run logs every "
                        "request there (as root: chmod u+w HOME/VANDACT.LOG)",
                        "\"HOME/ROTATE.TRL\" cannot be written by this user, and a run takes the "
                        "next rotating trailer line from it (as root: chmod u+w HOME/ROTATE.TRL)"}));
  // Without a home folder (an unreadable setup file) only the installation's files.
  EXPECT_EQ(check_written_files(env, std::nullopt).size(), 1u);
}

}  // namespace
}  // namespace vandrel
