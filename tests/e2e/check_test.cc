// The configuration check and the other command words through the real
// executable: `--check` names every fault of a broken installation on a
// line of its own, and none of the words touches a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

// A sound installation with three areas: one path with `/`, one with `\`,
// one on drive D:, which the tests map to the folder drive_d.
SetupFile sound_setup() {
  SetupFile setup;
  setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals and guides",
                           "~ PACKET ~ areas\\packet\\ ~ Packet radio software",
                           "~ SOFT ~ D:\\SOFT\\ ~ Programs"};
  return setup;
}

void make_area_folders(const Installation& bbs) {
  bbs.make_folder("areas/docs");
  bbs.make_folder("areas/packet");
  bbs.make_folder("drive_d/SOFT");
}

// Every file below `root` with its content, to see that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    if (!entry.is_regular_file()) {
      files[name + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::string lines(std::initializer_list<std::string_view> each) {
  std::string out;
  for (std::string_view line : each) out += std::string(line) + "\n";
  return out;
}

struct CheckCase {
  const char* name;
  std::function<void(SetupFile&)> change_setup;  // applied to the sound setup
  std::function<void(const Installation&)> change_files;  // after setup and folders
  std::string expected;                                   // standard output
  bool map_drive_d = true;
};

void no_setup_change(SetupFile&) {}
void no_file_change(const Installation&) {}

const std::string kLayout = " (an area line is \"~ NAME ~ PATH ~ Description\")";

TEST(Check, BrokenSetupsAreReportedLineByLine) {
  const CheckCase cases[] = {
      {"sound installation", no_setup_change, no_file_change, "No problems found.\n"},
      {"sound installation with a settings file ending in a line for all", no_setup_change,
       [](const Installation& bbs) {
         bbs.write("VANDPART.CFG", crlf({"; sizes", "#RGN. 3000 HOLD", "LOCAL 5000", "3000"}));
       },
       "No problems found.\n"},
      {"no setup file", no_setup_change,
       [](const Installation& bbs) { fs::remove(bbs.root() / "VANDCONF.CFG"); },
       "VANDCONF.CFG: cannot be read (error 53: file not found)\n"},
      {"setup file ends before line 13", no_setup_change,
       [](const Installation& bbs) {
         bbs.write("VANDCONF.CFG", crlf({"REQDIR", "Q5ZZZ", "", "", "", "", ""}));
       },
       "VANDCONF.CFG line 8: missing (the file ends there; lines 1 to 13 are needed)\n"},
      {"fewer area lines than counted", [](SetupFile& s) { s.count = "4"; }, no_file_change,
       "VANDCONF.CFG line 17: missing (the file ends there; line 13 gives 4 areas)\n"},
      {"more than 50 areas", [](SetupFile& s) { s.count = "51"; }, no_file_change,
       lines({"VANDCONF.CFG line 13: 51 areas; at most 50 are allowed",
              "VANDCONF.CFG line 17: missing (the file ends there; line 13 gives 51 areas)"})},
      {"an area below the counted ones", [](SetupFile& s) { s.count = "2.9"; }, no_file_change,
       "VANDCONF.CFG line 16: never read (line 13 gives 2 areas)\n"},
      {"a number too large for the number rule", [](SetupFile& s) { s.max_file_size = "1E99"; },
       no_file_change, "VANDCONF.CFG line 9: the number cannot be read (error 6: overflow)\n"},
      {"area lines that cannot be cut",
       [](SetupFile& s) {
         s.directory_lines = {"~ DOCS", "~ DOCS ~ areas/docs/", "~ DOCS ~ areas/docs/ ~", "",
                              "~ PACKET ~ areas\\packet\\ ~ Packet radio software"};
       },
       no_file_change,
       lines({"VANDCONF.CFG line 14: no blank after the area name" + kLayout,
              "VANDCONF.CFG line 15: no blank after the path" + kLayout,
              "VANDCONF.CFG line 16: fewer than two characters after the blank that ends the "
              "path" + kLayout,
              "VANDCONF.CFG line 17: empty" + kLayout})},
      {"home folder missing", no_setup_change,
       [](const Installation& bbs) { fs::remove(bbs.root() / "HOME"); },
       "VANDCONF.CFG line 11: the home folder \"HOME/\" does not exist\n"},
      {"home folder without a separator at its end", [](SetupFile& s) { s.vandhome_dir = "HOME"; },
       no_file_change, "VANDCONF.CFG line 11: the home folder \"HOME\" does not end in \\ or /\n"},
      {"home folder with a trailing blank", [](SetupFile& s) { s.vandhome_dir = "HOME/ "; },
       no_file_change,
       lines({"VANDCONF.CFG line 11: the home folder \"HOME/ \" does not end in \\ or /",
              "VANDCONF.CFG line 11: the home folder \"HOME/ \" does not exist"})},
      {"home folder on an unmapped drive", [](SetupFile& s) { s.vandhome_dir = "H:\\VANDREL\\"; },
       no_file_change,
       "VANDCONF.CFG line 11: the home folder \"H:\\VANDREL\\\" is on drive H:, which is not "
       "mapped (set VANDREL_DRIVE_H)\n"},
      {"area folders missing, in both path styles", no_setup_change,
       [](const Installation& bbs) {
         fs::remove(bbs.root() / "areas/docs");
         fs::remove(bbs.root() / "areas/packet");
         fs::remove(bbs.root() / "drive_d/SOFT");
       },
       lines({"VANDCONF.CFG line 14: the folder \"areas/docs/\" of area DOCS does not exist",
              "VANDCONF.CFG line 15: the folder \"areas\\packet\\\" of area PACKET does not exist",
              "VANDCONF.CFG line 16: the folder \"D:\\SOFT\\\" of area SOFT does not exist"})},
      {"area folder that is a file", no_setup_change,
       [](const Installation& bbs) {
         fs::remove(bbs.root() / "areas/docs");
         bbs.write("areas/docs", "not a folder");
       },
       "VANDCONF.CFG line 14: the folder \"areas/docs/\" of area DOCS does not exist\n"},
      {"area path without a separator at its end",
       [](SetupFile& s) { s.directory_lines[1] = "~ PACKET ~ areas\\packet ~ Packet radio"; },
       no_file_change,
       "VANDCONF.CFG line 15: the folder \"areas\\packet\" of area PACKET does not end in \\ or "
       "/\n"},
      {"area on an unmapped drive", no_setup_change, no_file_change,
       "VANDCONF.CFG line 16: the folder \"D:\\SOFT\\\" of area SOFT is on drive D:, which is "
       "not mapped (set VANDREL_DRIVE_D)\n",
       false},
      {"area names used twice, without regard to case",
       [](SetupFile& s) {
         s.directory_lines.push_back("~ docs ~ areas/packet/ ~ More manuals");
         s.directory_lines.push_back("~ Soft ~ areas/docs/ ~ More programs");
       },
       no_file_change,
       lines({"VANDCONF.CFG line 17: the area name docs is taken by line 14 already",
              "VANDCONF.CFG line 18: the area name Soft is taken by line 16 already"})},
      {"empty area name",
       [](SetupFile& s) { s.directory_lines[0] = "~  ~ areas/docs/ ~ Manuals and guides"; },
       no_file_change,
       "VANDCONF.CFG line 14: the area name is empty, so no request can list this area\n"},
      {"settings lines below an empty line", no_setup_change,
       [](const Installation& bbs) {
         bbs.write("VANDPART.CFG", crlf({"#RGN. 3000 HOLD", "", "; comment", ".CTY 2500 *2", "",
                                         "LOCAL 5000"}));
       },
       lines({"VANDPART.CFG line 4: never used: line 2 matches every message (it is empty)",
              "VANDPART.CFG line 6: never used: line 2 matches every message (it is empty)"})},
      {"settings lines below a line without a blank", no_setup_change,
       [](const Installation& bbs) { bbs.write("VANDPART.CFG", crlf({"3000", "LOCAL 5000"})); },
       "VANDPART.CFG line 2: never used: line 1 matches every message (it holds no blank, so "
       "its key is empty)\n"},
      {"settings lines below a line beginning with a blank", no_setup_change,
       [](const Installation& bbs) {
         bbs.write("VANDPART.CFG", crlf({"; sizes", " Q9BBS 2000", "Q9BBS 2500"}));
       },
       "VANDPART.CFG line 3: never used: line 2 matches every message (it begins with a blank)\n"},
      {"faults of both files, in line order",
       [](SetupFile& s) {
         s.vandhome_dir = "NOWHERE/";
         s.directory_lines[1] = "~ PACKET ~ areas\\packet\\";
       },
       [](const Installation& bbs) {
         fs::remove(bbs.root() / "areas/docs");
         bbs.write("VANDPART.CFG", crlf({"", "LOCAL 5000"}));
       },
       lines({"VANDCONF.CFG line 11: the home folder \"NOWHERE/\" does not exist",
              "VANDCONF.CFG line 14: the folder \"areas/docs/\" of area DOCS does not exist",
              "VANDCONF.CFG line 15: no blank after the path" + kLayout,
              "VANDPART.CFG line 2: never used: line 1 matches every message (it is empty)"})},
  };
  for (const CheckCase& c : cases) {
    Installation bbs;
    SetupFile setup = sound_setup();
    c.change_setup(setup);
    bbs.write("VANDCONF.CFG", setup.text());  // the home folder is made below, as HOME
    bbs.make_folder("HOME");
    make_area_folders(bbs);
    c.change_files(bbs);
    std::map<std::string, std::string> env;
    if (c.map_drive_d) env["VANDREL_DRIVE_D"] = (bbs.root() / "drive_d").string();

    std::map<std::string, std::string> before = snapshot(bbs.root());
    RunResult r = bbs.run({"--check"}, env);
    EXPECT_EQ(r.out, c.expected) << c.name;
    EXPECT_EQ(r.exit_status, c.expected == "No problems found.\n" ? 0 : 1) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(snapshot(bbs.root()), before) << c.name << ": the check writes nothing";
  }
}

TEST(Check, LeavesTheRequestFileAndTheLogsAlone) {
  Installation bbs;
  bbs.write_setup(sound_setup());
  make_area_folders(bbs);
  bbs.write("REQDIR.IN", request("Q1AAA", "w"));
  std::map<std::string, std::string> before = snapshot(bbs.root());
  RunResult r = bbs.run({"--check"}, {{"VANDREL_DRIVE_D", (bbs.root() / "drive_d").string()}});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(snapshot(bbs.root()), before);
}

TEST(CommandWords, HelpAndVersionTouchNoFile) {
  struct Case {
    std::string word;
    std::string first_line;
  } cases[] = {
      {"--help", "Usage: vandrel [/XNAME]"},
      {"--version", "Vandrel V2.12F"},
  };
  for (const Case& c : cases) {
    Installation bbs;
    bbs.write_setup(SetupFile{});
    bbs.write("REQDIR.IN", request("Q1AAA", "hello"));
    std::map<std::string, std::string> before = snapshot(bbs.root());
    RunResult r = bbs.run({c.word});
    EXPECT_EQ(r.exit_status, 0) << c.word;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line) << c.word;
    EXPECT_EQ(r.err, "") << c.word;
    EXPECT_EQ(snapshot(bbs.root()), before) << c.word << " touches no file";
  }
}

TEST(CommandWords, HelpAndVersionWorkWithoutAnyInstallation) {
  Installation empty;
  for (const char* word : {"--help", "--version"}) {
    RunResult r = empty.run({word});
    EXPECT_EQ(r.exit_status, 0) << word;
    EXPECT_FALSE(r.out.empty()) << word;
    EXPECT_TRUE(fs::is_empty(empty.root())) << word;
  }
}

TEST(CommandWords, OnlyTheExactWordIsACommandWord) {
  // Any other tail names the request file as always: no slash, so REQDIR.IN
  // is answered into REQDIR.OUT and deleted.
  const std::vector<std::vector<std::string>> tails = {
      {"--help "}, {"--HELP"}, {"--Version"}, {"--check", "now"}, {" --check"}, {"-h"}};
  for (const std::vector<std::string>& tail : tails) {
    Installation bbs;
    bbs.write_setup(SetupFile{});
    bbs.write("REQDIR.IN", request("Q1AAA", "hello"));
    RunResult r = bbs.run(tail);
    EXPECT_EQ(r.exit_status, 0) << "[" << tail[0] << "]";
    EXPECT_FALSE(bbs.exists("REQDIR.IN")) << "[" << tail[0] << "] is a run";
    EXPECT_TRUE(bbs.exists("REQDIR.OUT")) << "[" << tail[0] << "] is a run";
  }
}

}  // namespace
}  // namespace vandrel::testing
