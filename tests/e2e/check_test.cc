// The configuration check and the other command words through the real
// executable: `--check` names every fault of a broken installation on a
// line of its own, and none of the words touches a file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "support/installation.h"
#include "support/requests.h"
#include "support/tree_snapshot.h"
#include "support/unprivileged.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

// A sound installation with three areas: one path with `/`, one with `\`,
// one on drive D:, which the tests map to the folder drive_d. Every area has
// its INDEX and the home folder its VANDREL.REP, so that no note is due.
SetupFile sound_setup() {
  SetupFile setup;
  setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals and guides",
                           "~ PACKET ~ areas\\packet\\ ~ Packet radio software",
                           "~ SOFT ~ D:\\SOFT\\ ~ Programs"};
  return setup;
}

// An INDEX in each area folder and the trailer in HOME are what keep the sound installation free
// of notes. Taking one of them away adds a line to the output of every case that expects none.
void make_area_folders(const Installation& bbs) {
  for (const char* folder : {"areas/docs/", "areas/packet/", "drive_d/SOFT/"})
    bbs.write(std::string(folder) + "INDEX", crlf({"README.TXT  what is here"}));
  bbs.write("HOME/VANDREL.REP", crlf({"Welcome."}));
}

// Puts a newline after each entry, the last one included: two entries "a" and "b" give "a\nb\n".
// The result can therefore stand directly before kNoCallbook, and an expected text written without
// this helper has to bring its own final newline.
std::string lines(std::initializer_list<std::string_view> each) {
  std::string out;
  for (std::string_view line : each) out += std::string(line) + "\n";
  return out;
}

// `text` with every occurrence of the installation's folder shown as ROOT.
std::string with_root_masked(std::string text, const fs::path& root) {
  // The folder of an installation differs from one to the next, so fixed expected texts can only
  // name it as ROOT. The search goes on at the place just replaced, and it ends because each round
  // removes one occurrence. The folder must not be empty: an empty string is found at any
  // position, and the loop would not stop.
  const std::string folder = root.string();
  for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
    text.replace(at, folder.size(), "ROOT");
  return text;
}

// No callsign database answers in the tests' own socket folder, so every
// check ends with this note.
const std::string kNoCallbook =
    "callsign database: note: none answers on multiplex number 153 (ROOT/sockets/153.sock), "
    "so the replies greet no requester by name\n";
// Printed as the last line when the exit status is 0, also when notes stand above it. A check that
// found an error ends with the callbook note instead.
const std::string kNoProblems = "No problems found.\n";

// The cases fill this struct by position, so the order of the members is part of every case below.
// A new member belongs at the end with a default value, or the existing cases would put their
// values into the wrong members.
struct CheckCase {
  const char* name;
  // Must hold a callable, since run_check_cases calls it without a test and an empty std::function
  // throws. Cases with nothing to change pass no_setup_change, and no_file_change for the member
  // below.
  std::function<void(SetupFile&)> change_setup;  // applied to the sound setup
  std::function<void(const Installation&)> change_files;  // after setup and folders
  // Holds findings alone, each with its newline. An empty string means that the check has nothing
  // to say about the two configuration files, the folders or the environment.
  std::string expected;  // standard output before the callbook note and the verdict
  // The default suits a case with at least one error. Cases that expect no finding, or notes
  // alone, have to write 0.
  int exit_status = 1;
  // When false, VANDREL_DRIVE_D stays out of the environment that the case sets up, so the SOFT
  // area on D: has no folder to stand for it.
  bool map_drive_d = true;
  // Since members are filled by position, a case that sets this has to spell out the exit status
  // and map_drive_d before it, as the two VANDREL_LOCK_WAIT cases do.
  std::map<std::string, std::string> env = {};  // more of the environment
};

void no_setup_change(SetupFile&) {}
void no_file_change(const Installation&) {}

// Begins with a blank and has no newline, because it is joined to the end of a message. Inside
// lines() the newline comes from there; a case that uses it alone adds "\n" itself.
const std::string kLayout = " (an area line is \"~ NAME ~ PATH ~ Description\")";
const std::string kBom = "\xEF\xBB\xBF";

// Runs `vandrel --check` on the sound installation changed as the case says
// and compares the whole output, the exit status and every file after it.
void run_check_cases(const std::vector<CheckCase>& cases) {
  // Each case gets an installation of its own, so what one case removes or breaks cannot show up
  // in the next. The comparisons are EXPECT checks labelled with the case name: a failing case is
  // reported and the remaining ones still run.
  for (const CheckCase& c : cases) {
    Installation bbs;
    SetupFile setup = sound_setup();
    c.change_setup(setup);
    bbs.write("VANDCONF.CFG", setup.text());  // the home folder is made below, as HOME
    // The folder is made under this fixed name, whatever the setup says. A case that points
    // vandhome_dir at NOWHERE/ or at drive H: therefore meets a home folder that is really absent.
    bbs.make_folder("HOME");
    // The folder stays empty: there is no 153.sock in it, which is what brings the kNoCallbook
    // line into the output.
    bbs.make_folder("sockets");
    make_area_folders(bbs);
    // Has to come after the setup file and the folders are written, because the cases delete,
    // replace or overwrite them. Run earlier, a removed INDEX or VANDPART folder change would be
    // undone or would find nothing to act on.
    c.change_files(bbs);
    // Points the program at the test's own socket folder, so that a callsign database running on
    // the same machine has no say in the output.
    std::map<std::string, std::string> env = {{"SAMAPI_DIR", (bbs.root() / "sockets").string()}};
    if (c.map_drive_d) env["VANDREL_DRIVE_D"] = (bbs.root() / "drive_d").string();
    // insert keeps a key that is already there, so a case can add variables but cannot replace
    // SAMAPI_DIR or a mapped VANDREL_DRIVE_D.
    env.insert(c.env.begin(), c.env.end());

    // Taken after the last change to the files and right before the run, so that any difference
    // afterwards comes from the check itself.
    std::map<std::string, std::string> before = tree_snapshot(bbs.root());
    RunResult r = bbs.run({"--check"}, env);
    std::string verdict = c.exit_status == 0 ? kNoProblems : "";
    // The whole output is compared, so a surplus finding fails a case just as a lacking one does.
    // The order is fixed too: findings first, then the callsign database note, then the verdict.
    EXPECT_EQ(with_root_masked(r.out, bbs.root()), c.expected + kNoCallbook + verdict) << c.name;
    EXPECT_EQ(r.exit_status, c.exit_status) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(tree_snapshot(bbs.root()), before) << c.name << ": the check writes nothing";
  }
}

TEST(Check, BrokenSetupsAreReportedLineByLine) {
  run_check_cases({
      {"sound installation", no_setup_change, no_file_change, "", 0},
      {"sound installation with a settings file ending in a line for all", no_setup_change,
       [](const Installation& bbs) {
         // The last line, "3000", holds no blank and so matches every message. That draws no
         // finding because nothing stands below it; the same line above "LOCAL 5000" is reported
         // in a later case.
         bbs.write("VANDPART.CFG", crlf({"; sizes", "#RGN. 3000 HOLD", "LOCAL 5000", "3000"}));
       },
       "", 0},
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
       [](const Installation& bbs) { fs::remove_all(bbs.root() / "HOME"); },
       "VANDCONF.CFG line 11: the home folder \"HOME/\" does not exist\n"},
      {"home folder without a separator at its end", [](SetupFile& s) { s.vandhome_dir = "HOME"; },
       no_file_change,
       lines({"VANDCONF.CFG line 11: the home folder \"HOME\" does not end in \\ or /",
              "VANDCONF.CFG line 11: note: the home folder \"HOME\" holds no VANDREL.REP, so "
              "information requests are answered that the sysop has not provided it"})},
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
         // The findings quote the paths as the setup file spells them, with backslashes or a drive
         // letter, although the folders removed here are named the way the file system knows them.
         // The drive_d folder itself stays, so drive D: is still mapped to something that exists
         // and just SOFT is lacking.
         fs::remove_all(bbs.root() / "areas/docs");
         fs::remove_all(bbs.root() / "areas/packet");
         fs::remove_all(bbs.root() / "drive_d/SOFT");
       },
       lines({"VANDCONF.CFG line 14: the folder \"areas/docs/\" of area DOCS does not exist",
              "VANDCONF.CFG line 15: the folder \"areas\\packet\\\" of area PACKET does not exist",
              "VANDCONF.CFG line 16: the folder \"D:\\SOFT\\\" of area SOFT does not exist"})},
      {"area folder that is a file", no_setup_change,
       [](const Installation& bbs) {
         // The folder has to go before a file can take its name. The setup still says
         // "areas/docs/" with a separator at the end, and the check is expected to tell a file in
         // that place from a folder that does not exist.
         fs::remove_all(bbs.root() / "areas/docs");
         bbs.write("areas/docs", "not a folder");
       },
       "VANDCONF.CFG line 14: the folder \"areas/docs/\" of area DOCS is a file, not a folder\n"},
      {"area path without a separator at its end",
       [](SetupFile& s) { s.directory_lines[1] = "~ PACKET ~ areas\\packet ~ Packet radio"; },
       no_file_change,
       lines({"VANDCONF.CFG line 15: the folder \"areas\\packet\" of area PACKET does not end in "
              "\\ or /",
              "VANDCONF.CFG line 15: note: area PACKET has no INDEX, so a search finds nothing "
              "there"})},
      {"area on an unmapped drive", no_setup_change, no_file_change,
       "VANDCONF.CFG line 16: the folder \"D:\\SOFT\\\" of area SOFT is on drive D:, which is "
       "not mapped (set VANDREL_DRIVE_D)\n",
       1, false},
      {"area on a mapped drive whose folder is missing", no_setup_change,
       [](const Installation& bbs) { fs::remove_all(bbs.root() / "drive_d"); },
       "VANDCONF.CFG line 16: the folder \"D:\\SOFT\\\" of area SOFT is on drive D:, mapped by "
       "VANDREL_DRIVE_D to \"ROOT/drive_d\", which does not exist\n"},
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
         fs::remove_all(bbs.root() / "areas/docs");
         bbs.write("VANDPART.CFG", crlf({"", "LOCAL 5000"}));
       },
       lines({"VANDCONF.CFG line 11: the home folder \"NOWHERE/\" does not exist",
              "VANDCONF.CFG line 14: the folder \"areas/docs/\" of area DOCS does not exist",
              "VANDCONF.CFG line 15: no blank after the path" + kLayout,
              "VANDPART.CFG line 2: never used: line 1 matches every message (it is empty)"})},
  });
}

// What start-up takes without a word, but what answers wrongly or loses the
// replies in a real run.
TEST(Check, SettingsTheRunTakesSilentlyButAnswersWrongly) {
  // For a bad number the messages give both the value read and the value used. "100k" reads as
  // 100, which is below the least limit, so 500 applies; "two thousand" reads as 0 and the part
  // size becomes 100. A count that reads as 0 is reported once, without a further finding for each
  // of the three area lines left unread.
  run_check_cases({
      {"file size limit that is no number", [](SetupFile& s) { s.max_file_size = "100k"; },
       no_file_change,
       "VANDCONF.CFG line 9: \"100k\" is not a number, so it reads as 100 and the file size "
       "limit is 500\n"},
      {"part size in words", [](SetupFile& s) { s.default_part_size = "two thousand"; },
       no_file_change,
       "VANDCONF.CFG line 10: \"two thousand\" is not a number, so it reads as 0 and the part "
       "size is 100\n"},
      {"area count in words, reported once", [](SetupFile& s) { s.count = "three"; },
       no_file_change,
       "VANDCONF.CFG line 13: \"three\" is not a number, so it reads as 0 and no area is read\n"},
      {"numbers with blanks around them are numbers",
       [](SetupFile& s) {
         // Blanks on either side do not spoil a number, and an empty part size passes without a
         // finding too. The tab in the next case does spoil it.
         s.max_file_size = "  50000 ";
         s.default_part_size = "";
       },
       no_file_change, "", 0},
      {"a tab before a number", [](SetupFile& s) { s.default_part_size = "\t2000"; },
       no_file_change,
       "VANDCONF.CFG line 10: \"<tab>2000\" is not a number (a tab is no blank), so it reads as "
       "0 and the part size is 100\n"},
      {"sender longer than the BBS takes", [](SetupFile& s) { s.reply_from = "REQDIRSRV"; },
       no_file_change,
       "VANDCONF.CFG line 1: the sender of the replies \"REQDIRSRV\" is longer than 6 "
       "characters (blanks count too): the BBS drops every reply from it\n"},
      {"sender with a trailing blank", [](SetupFile& s) { s.reply_from = "REQDIR "; },
       no_file_change,
       "VANDCONF.CFG line 1: the sender of the replies \"REQDIR \" is longer than 6 characters "
       "(blanks count too): the BBS drops every reply from it\n"},
      {"empty sender and BBS call",
       [](SetupFile& s) {
         // The two faults are independent, so each line gets a finding of its own, in file order.
         s.reply_from = "";
         s.bbs_call = "";
       },
       no_file_change,
       lines({"VANDCONF.CFG line 1: the sender of the replies is empty",
              "VANDCONF.CFG line 2: the call sign of the BBS is empty"})},
      {"byte-order mark before the setup file", [](SetupFile& s) { s.reply_from = kBom + "REQDIR"; },
       no_file_change,
       "VANDCONF.CFG line 1: the file starts with a UTF-8 byte-order mark (bytes EF BB BF), "
       "which every reply would carry in its sender; save the file without it\n"},
      {"area name longer than the catalogue shows",
       [](SetupFile& s) { s.directory_lines[0] = "~ DOCUMENTATION ~ areas/docs/ ~ Manuals"; },
       no_file_change,
       "VANDCONF.CFG line 14: the area name DOCUMENTATION is longer than 9 characters: the "
       "catalogue shows it as DOCUMENTA, and a request for that name gets \"Invalid "
       "directory\"\n"},
      {"tabs between the fields of an area line",
       [](SetupFile& s) { s.directory_lines[0] = "~ DOCS\t~\tareas/docs/\t~ Manuals"; },
       no_file_change,
       "VANDCONF.CFG line 14: a tab stands where a blank is expected, so the area name reads "
       "as \"DOCS<tab>~<tab>areas/docs/<tab>~\" and the path as \"\"" + kLayout + "\n"},
      {"tabs between all fields of an area line",
       [](SetupFile& s) { s.directory_lines[0] = "~\tDOCS\t~\tareas/docs/\t~\tManuals"; },
       no_file_change,
       "VANDCONF.CFG line 14: no blank after the area name (a tab is no blank)" + kLayout +
           "\n"},
      {"a tab inside the area name",
       [](SetupFile& s) { s.directory_lines[0] = "~ DOCS\tMORE ~ areas/docs/ ~ Manuals"; },
       no_file_change,
       "VANDCONF.CFG line 14: a tab stands where a blank is expected, so the area name reads "
       "as \"DOCS<tab>MORE\" and the path as \"areas/docs/\"" + kLayout + "\n"},
      {"settings file that is a folder", no_setup_change,
       [](const Installation& bbs) { bbs.make_folder("VANDPART.CFG"); },
       "VANDPART.CFG: is not a file; remove it, or put the settings file in its place\n"},
      {"held part size that names no hold file", no_setup_change,
       [](const Installation& bbs) {
         // The size matters where it has to name a file: 3000 with HOLD gives 3000.OUT, but 1E30
         // with HOLD overflows. The third line has the same 1E30 without HOLD and is expected to
         // pass, so the finding depends on HOLD and not on the size alone.
         bbs.write("VANDPART.CFG", crlf({"#RGN. 3000 HOLD", "LOCAL 1E30 HOLD", "Q9BBS 1E30"}));
       },
       "VANDPART.CFG line 2: the part size 1E+30 cannot name a hold file (error 6: overflow), "
       "so every run aborts at the first reply this line holds\n"},
      {"settings key followed by a tab", no_setup_change,
       [](const Installation& bbs) {
         // A tab does not end a key. In the first line the first blank comes after 2000, so the
         // key is "Q9BBS<tab>2000"; the second line has no blank at all, so its key is empty and
         // it matches every message. It has to stay last, or the lines below it would be reported
         // as never used.
         bbs.write("VANDPART.CFG", crlf({"Q9BBS\t2000 HOLD", "LOCAL\t5000"}));
       },
       lines({"VANDPART.CFG line 1: the key \"Q9BBS<tab>2000\" holds a tab, so it matches no "
              "address; put a blank after the key",
              "VANDPART.CFG line 2: a tab stands where a blank is expected, so the key is "
              "empty and the line matches every message; put a blank after the key"})},
      {"a lock wait that is no number of seconds", no_setup_change, no_file_change,
       "VANDREL_LOCK_WAIT: \"5 min\" is no number of seconds, so a run waits up to 300 s for "
       "another run\n",
       1, true, {{"VANDREL_LOCK_WAIT", "5 min"}}},
      {"a lock wait in seconds", no_setup_change, no_file_change, "", 0, true,
       {{"VANDREL_LOCK_WAIT", "0.5"}}},
      {"byte-order mark before the settings file", no_setup_change,
       [](const Installation& bbs) { bbs.write("VANDPART.CFG", kBom + crlf({"LOCAL 5000"})); },
       "VANDPART.CFG line 1: the file starts with a UTF-8 byte-order mark (bytes EF BB BF), so "
       "this line matches no address; save the file without it\n"},
  });
}

// What a run answers as the sysop may have meant; shown, but no failure.
TEST(Check, NotesFailNothing) {
  run_check_cases({
      {"area without INDEX, home folder without VANDREL.REP", no_setup_change,
       [](const Installation& bbs) {
         // Both files are optional for the check: their absence gives two notes, in line order,
         // and the exit status stays 0.
         fs::remove(bbs.root() / "areas/packet/INDEX");
         fs::remove(bbs.root() / "HOME/VANDREL.REP");
       },
       lines({"VANDCONF.CFG line 11: note: the home folder \"HOME/\" holds no VANDREL.REP, so "
              "information requests are answered that the sysop has not provided it",
              "VANDCONF.CFG line 15: note: area PACKET has no INDEX, so a search finds nothing "
              "there"}),
       0},
      {"an error among notes fails", no_setup_change,
       [](const Installation& bbs) {
         // One note and one error together: the note is still shown, in its place by line number,
         // and the error alone decides the exit status of 1.
         fs::remove(bbs.root() / "areas/packet/INDEX");
         fs::remove_all(bbs.root() / "drive_d/SOFT");
       },
       lines({"VANDCONF.CFG line 15: note: area PACKET has no INDEX, so a search finds nothing "
              "there",
              "VANDCONF.CFG line 16: the folder \"D:\\SOFT\\\" of area SOFT does not exist"})},
  });
}

// A reply or hold file the run cannot append to, and sizes the run takes
// that make its replies of little use: the first are errors, the others notes.
TEST(Check, RepliesThatCannotBeWrittenOrAreOfLittleUse) {
  // Shared ending of the three folder findings. Each case puts the name of the file in front of it
  // and the newline behind it.
  const std::string kFolderFault = "is a folder, not a file, so every run aborts at its first reply to it";
  run_check_cases({
      {"reply file that is a folder", no_setup_change,
       [](const Installation& bbs) { bbs.make_folder("REQDIR.OUT"); },
       "REQDIR.OUT: " + kFolderFault + "\n"},
      {"hold file that is a folder", no_setup_change,
       [](const Installation& bbs) {
         // The first line holds its replies in 3000.OUT, named after its part size. The LOCAL line
         // has no HOLD and so leads to no hold file to look at.
         bbs.write("VANDPART.CFG", crlf({"#RGN. 3000 HOLD", "LOCAL 5000"}));
         bbs.make_folder("3000.OUT");
       },
       "VANDPART.CFG line 1: the hold file 3000.OUT " + kFolderFault + "\n"},
      {"hold file of the default part size that is a folder", no_setup_change,
       [](const Installation& bbs) {
         // HOLD without a number takes the default part size of the setup file, 2000 here, so the
         // folder in the way has to be called 2000.OUT.
         bbs.write("VANDPART.CFG", crlf({"LOCAL HOLD"}));
         bbs.make_folder("2000.OUT");
       },
       "VANDPART.CFG line 1: the hold file 2000.OUT " + kFolderFault + "\n"},
      {"reply file that is a pipe", no_setup_change,
       [](const Installation& bbs) {
         // ASSERT_EQ leaves just this lambda when it fails; the check still runs afterwards and
         // the case then fails on its output as well. A plain open of a pipe for writing waits
         // until a reader comes, so the check has to judge the file by its kind rather than by
         // opening it that way.
         ASSERT_EQ(::mkfifo((bbs.root() / "REQDIR.OUT").c_str(), 0644), 0);
       },
       "REQDIR.OUT: note: is no plain file (a device, a pipe or a socket), so a reply that an "
       "abort breaks off cannot be taken back from it\n",
       0},
      {"file size limit 0", [](SetupFile& s) { s.max_file_size = "0"; }, no_file_change,
       "VANDCONF.CFG line 9: note: the file size limit 0 is taken as 500, the least there is, so "
       "listings leave out every file over 500 bytes\n",
       0},
      {"file size limit of 1000 is no note", [](SetupFile& s) { s.max_file_size = "1000"; },
       no_file_change, "", 0},
      {"tiny part size for some addresses", no_setup_change,
       [](const Installation& bbs) { bbs.write("VANDPART.CFG", crlf({"LOCAL 10", "#RGN. 100"})); },
       "VANDPART.CFG line 1: note: the part size 10 is below 100, the least VANDCONF.CFG takes, "
       "so its replies are split after nearly every line\n",
       0},
      {"file size factors that leave (nearly) every file out", no_setup_change,
       [](const Installation& bbs) {
         // The factor multiplies the file size limit of 50000 from the setup: 0.001 gives 50 bytes
         // and -1 gives -50000, both of them noted. The third line gives 25000 and draws no note,
         // which shows that a factor as such is nothing to remark on.
         bbs.write("VANDPART.CFG", crlf({"LOCAL 2000 *0.001", "#RGN. 2000 *-1", "Q9BBS 2000 *0.5"}));
       },
       lines({"VANDPART.CFG line 1: note: the file size factor gives a limit of 50 bytes, so its "
              "listings leave out every file over 50 bytes",
              "VANDPART.CFG line 2: note: the file size factor gives a limit of -50000 bytes, so "
              "its listings leave out every file"}),
       0},
  });
}

// The check runs as the user who runs the program and asks the system what
// that user may do: root may write a folder of mode 555, another user may
// not write root's folders of mode 755. This runs it as nobody.
TEST(Check, FoldersTheUserCannotUseAreErrors) {
  // An empty string means that the program can be run as nobody here; any other text is the reason
  // why not and becomes the skip message. GTEST_SKIP returns from the test, so nothing is set up
  // in that case.
  std::string why_not = why_not_as_nobody();
  if (!why_not.empty()) GTEST_SKIP() << why_not;

  Installation bbs;
  bbs.write_setup(sound_setup());
  bbs.make_folder("sockets");
  make_area_folders(bbs);
  // nobody may reach and read everything, write neither the installation
  // nor the home folder, and not even read the folder of one area.
  const fs::perms read_only = fs::perms(0755);
  std::map<std::string, std::string> before = tree_snapshot(bbs.root());
  // Mode 755 lets nobody enter and read but not write, which gives the findings for the
  // installation folder and HOME. Mode 700 on areas/packet shuts nobody out altogether, which
  // gives the finding that the folder cannot be read.
  RunResult r = run_as_nobody(
      bbs,
      {{bbs.root(), read_only},
       {bbs.root() / "HOME", read_only},
       {bbs.root() / "areas/packet", fs::perms(0700)}},
      {"--check"},
      {{"SAMAPI_DIR", (bbs.root() / "sockets").string()},
       {"VANDREL_DRIVE_D", (bbs.root() / "drive_d").string()}});
  // The packet area does have its INDEX, but nobody cannot look inside. The expected text
  // therefore has the finding about reading the folder and no note that the INDEX is lacking. The
  // verdict line is absent because these are errors.
  EXPECT_EQ(with_root_masked(r.out, bbs.root()),
            lines({"the installation folder (the current one) cannot be written by this user: "
                   "the run writes REQDIR.OUT, the hold files and ERROR.LOG there and deletes "
                   "the request file (as root: chown nobody: .)",
                   "VANDCONF.CFG line 11: the home folder \"HOME/\" cannot be written by this "
                   "user: the run keeps its activity logs and the rotating trailer there (as "
                   "root: chown nobody: HOME/)",
                   "VANDCONF.CFG line 15: the folder \"areas\\packet\\\" of area PACKET cannot "
                   "be read by this user, so it lists no file"}) +
                kNoCallbook);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tree_snapshot(bbs.root()), before) << "the check writes nothing";
}

// A run as root leaves files that only root may write (or, under a strict
// umask, read) in an installation of another user, and every later run of
// that user aborts on them. The check, run as that user (nobody here), names
// each such file with the command that hands it back; typed as root, those
// commands leave nothing to report.
TEST(Check, FilesARunMustWriteAreNamedWithTheCommandThatMendsThem) {
  std::string why_not = why_not_as_nobody();
  if (!why_not.empty()) GTEST_SKIP() << why_not;

  Installation bbs;
  bbs.write_setup(sound_setup());
  bbs.make_folder("sockets");
  make_area_folders(bbs);
  // Files of both places a run writes to, the installation folder and HOME. 2000.OUT is made along
  // with the others but is not in the list of modes below, and no finding is expected for it.
  for (const char* name : {"2000.OUT", "3000.OUT", "REQDIR.OUT", "ERROR.LOG", "VANDREL.LCK",
                           "HOME/INPUT.TXT", "HOME/VANDACT.LOG", "HOME/ROTATE.TRL"}) {
    bbs.write(name, "");
  }
  // nobody's own file made read-only needs no other owner, only its mode.
  ASSERT_EQ(::chown((bbs.root() / "HOME/INPUT.TXT").c_str(), 65534, 65534), 0);
  const fs::perms roots_file = fs::perms(0644);  // as a root run leaves them
  const std::map<std::string, std::string> env = {
      {"SAMAPI_DIR", (bbs.root() / "sockets").string()},
      {"VANDREL_DRIVE_D", (bbs.root() / "drive_d").string()}};
  std::map<std::string, std::string> before = tree_snapshot(bbs.root());
  // The three kinds of trouble: mode 644 lets nobody read but not write, mode 600 on the lock file
  // denies even reading, and mode 444 denies writing to the owner as well, which for INPUT.TXT is
  // nobody.
  RunResult r = run_as_nobody(bbs,
                              {{bbs.root() / "3000.OUT", roots_file},
                               {bbs.root() / "REQDIR.OUT", roots_file},
                               {bbs.root() / "ERROR.LOG", roots_file},
                               {bbs.root() / "VANDREL.LCK", fs::perms(0600)},
                               {bbs.root() / "HOME/INPUT.TXT", fs::perms(0444)},
                               {bbs.root() / "HOME/VANDACT.LOG", roots_file},
                               {bbs.root() / "HOME/ROTATE.TRL", roots_file}},
                              {"--check"}, env);
  // The command in each finding has to fit the cause. Where the file belongs to another user it is
  // chown; for INPUT.TXT, which nobody owns already, chown would change nothing, so it is chmod
  // u+w.
  const std::string expected =
      lines({"\"3000.OUT\" cannot be written by this user, and a run appends replies to it (as "
             "root: chown nobody: 3000.OUT)",
             "\"REQDIR.OUT\" cannot be written by this user, and a run appends replies to it (as "
             "root: chown nobody: REQDIR.OUT)",
             "\"ERROR.LOG\" cannot be written by this user, and a run records its errors there "
             "(as root: chown nobody: ERROR.LOG)",
             "\"VANDREL.LCK\" cannot be read by this user, and a run takes its run lock on it "
             "and aborts without it (as root: chown nobody: VANDREL.LCK)",
             "\"HOME/INPUT.TXT\" cannot be written by this user, and a run keeps its input log "
             "there (as root: chmod u+w HOME/INPUT.TXT)",
             "\"HOME/VANDACT.LOG\" cannot be written by this user, and a run logs every request "
             "there (as root: chown nobody: HOME/VANDACT.LOG)",
             "\"HOME/ROTATE.TRL\" cannot be written by this user, and a run takes the next "
             "rotating trailer line from it (as root: chown nobody: HOME/ROTATE.TRL)"});
  EXPECT_EQ(with_root_masked(r.out, bbs.root()), expected + kNoCallbook);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tree_snapshot(bbs.root()), before) << "the check writes nothing";

  // The commands as a sysop would type them, as root in the installation.
  for (size_t at = r.out.find("(as root: "); at != std::string::npos;
       at = r.out.find("(as root: ", at + 1)) {
    // Cuts out what stands between the marker and the ")" at the end of the line: "(as root: chown
    // nobody: REQDIR.OUT)" gives "chown nobody: REQDIR.OUT". Looking for the bracket together with
    // the newline keeps a bracket within a command from ending it early.
    size_t start = at + std::string_view("(as root: ").size();
    std::string command = r.out.substr(start, r.out.find(")\n", start) - start);
    // The commands name the files relative to the installation, so they depend on the shell being
    // started in that folder.
    EXPECT_EQ(bbs.run_program("/bin/sh", {"-c", command}).exit_status, 0) << command;
  }
  // The second check passes no list of modes, so it meets the files as the commands left them.
  // Besides the user and the group, setpriv drops the supplementary groups; kept, they could grant
  // access that nobody does not have and hide a file still in need of repair.
  RunResult mended = bbs.run_program(
      "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", vandrel_exe(), "--check"},
      env);
  EXPECT_EQ(with_root_masked(mended.out, bbs.root()), kNoCallbook + kNoProblems);
  EXPECT_EQ(mended.exit_status, 0);
}

// With a companion answering on the socket, the check has nothing to say
// about the callsign database.
TEST(Check, ACompanionAnsweringIsNoNote) {
  // The companion is a program of its own, so its absence skips the test instead of failing it.
  if (access(CALLBOOKD_EXE, X_OK) != 0) GTEST_SKIP() << "callbookd is not built";
  Installation bbs;
  bbs.write_setup(sound_setup());
  bbs.make_folder("sockets");
  make_area_folders(bbs);
  const std::string sockets = (bbs.root() / "sockets").string();
  // The database lies beside the installation folder, not in it, while the CSV file it is filled
  // from lies inside.
  const std::string db = (bbs.root().parent_path() / "callbook.db").string();
  bbs.write("callbook.csv", "call,name\r\nQ1AAA,Ann\r\n");
  const std::string csv = (bbs.root() / "callbook.csv").string();
  // The import has to be finished before the server is started on the same database, hence the
  // ASSERT: without it the rest of the test would say nothing about the check.
  ASSERT_EQ(bbs.run_program(CALLBOOKD_EXE, {"import", "--db", db, csv}).exit_status, 0);

  // The child must not return into the test code, or a second copy of the test program would go on
  // running. Both its ways out see to that: execl replaces it with the server, and _exit ends it
  // when execl fails.
  pid_t server = fork();
  if (server == 0) {
    // Sends the server's standard output and error to /dev/null, so that its messages do not mix
    // with those of the test.
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execl(CALLBOOKD_EXE, CALLBOOKD_EXE, "serve", "--db", db.c_str(), "--dir", sockets.c_str(),
          static_cast<char*>(nullptr));
    // Reached when execl fails. _exit, unlike exit, runs no exit handlers and does not flush the
    // output buffers copied from the parent, which would otherwise be printed twice.
    _exit(127);
  }
  // Waits for the server to create its socket, at most 500 times 10 ms, about 5 seconds. Without
  // the wait the check could run before anything answers. If the socket does not appear, the check
  // still runs, and the missing answer shows as a difference in the output.
  for (int i = 0; i < 500 && !fs::exists(bbs.root() / "sockets/153.sock"); ++i) usleep(10000);
  RunResult r = bbs.run({"--check"}, {{"SAMAPI_DIR", sockets},
                                      {"VANDREL_DRIVE_D", (bbs.root() / "drive_d").string()}});
  // The server is stopped and reaped before the results are compared, so no process is left
  // working in the installation folder when the test ends and bbs is destroyed.
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  // No masking is needed, because the expected output is the verdict alone and holds no path.
  EXPECT_EQ(r.out, kNoProblems);
  EXPECT_EQ(r.exit_status, 0);
}

TEST(Check, LeavesTheRequestFileAndTheLogsAlone) {
  Installation bbs;
  bbs.write_setup(sound_setup());
  make_area_folders(bbs);
  // A request is waiting, so an ordinary run would have work to do: it would write REQDIR.OUT and
  // delete this file. Equal snapshots show that the check did neither.
  bbs.write("REQDIR.IN", request("Q1AAA", "w"));
  std::map<std::string, std::string> before = tree_snapshot(bbs.root());
  RunResult r = bbs.run({"--check"}, {{"VANDREL_DRIVE_D", (bbs.root() / "drive_d").string()}});
  EXPECT_EQ(r.exit_status, 0);
  // Files and exit status are what this test looks at; what the check prints is covered by the
  // cases above.
  EXPECT_EQ(tree_snapshot(bbs.root()), before);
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
    // Puts a request in place so that a word mistaken for an ordinary run would show: REQDIR.IN
    // would be gone and the snapshots would differ.
    bbs.write("REQDIR.IN", request("Q1AAA", "hello"));
    std::map<std::string, std::string> before = tree_snapshot(bbs.root());
    RunResult r = bbs.run({c.word});
    EXPECT_EQ(r.exit_status, 0) << c.word;
    // Compares the text up to the first newline, so the rest of the help can change freely. If
    // there is no newline, find gives npos and substr returns the whole output.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line) << c.word;
    EXPECT_EQ(r.err, "") << c.word;
    EXPECT_EQ(tree_snapshot(bbs.root()), before) << c.word << " touches no file";
  }
}

TEST(CommandWords, HelpAndVersionWorkWithoutAnyInstallation) {
  // Nothing is written into this installation, not even a setup file, so the two words have to
  // answer before the program needs its configuration. The folder must still be empty afterwards,
  // which also rules out an error log.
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
  // Each tail misses a command word by one thing: a blank after or before it, other letter case, a
  // further argument, or a short form. The words are thus compared exactly, without trimming or
  // folding case, and "--check" counts only when it stands alone.
  for (const std::vector<std::string>& tail : tails) {
    Installation bbs;
    bbs.write_setup(SetupFile{});
    bbs.write("REQDIR.IN", request("Q1AAA", "hello"));
    RunResult r = bbs.run(tail);
    EXPECT_EQ(r.exit_status, 0) << "[" << tail[0] << "]";
    // The two file checks together tell a run from a command word: the words leave a waiting
    // request where it is and write no reply, while a run deletes the one and creates the other.
    // The exit status cannot tell them apart, as it is 0 either way.
    EXPECT_FALSE(bbs.exists("REQDIR.IN")) << "[" << tail[0] << "] is a run";
    EXPECT_TRUE(bbs.exists("REQDIR.OUT")) << "[" << tail[0] << "] is a run";
  }
}

}  // namespace
}  // namespace vandrel::testing
