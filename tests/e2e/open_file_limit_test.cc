// A search of large INDEX files under a small limit of open files: the
// parallel scan opens several files ahead, and where the limit leaves too
// few descriptors it opens fewer at a time, down to one. Every area's lines
// come, in table order, under every limit that lets the run go on; only an
// INDEX that cannot be opened by itself is passed over.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

constexpr const char* kPrlimit = "/usr/bin/prlimit";
constexpr int kAreas = 6;

// An INDEX of a little over `megabytes` MB: filler lines, and two lines of
// the phrase, one near the start and one at the end.
std::string large_index(int area, double megabytes) {
  const std::string filler = "FILLER.ZIP   12345  01-02-1995  nothing to see in this line at all\r\n";
  std::string text = "AREA" + std::to_string(area) + "A.ZIP  packet radio, first\r\n";
  size_t target = static_cast<size_t>(megabytes * 1024 * 1024);
  text.reserve(target + 200);
  while (text.size() < target) text += filler;
  return text + "AREA" + std::to_string(area) + "B.ZIP  PACKET RADIO, last\r\n";
}

class OpenFileLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("VANDREL_TEST_EXE") != nullptr) GTEST_SKIP() << "needs the Linux build";
#if defined(__SANITIZE_ADDRESS__)
    // The program under test is built with the tests: under the sanitizers
    // their runtime takes descriptors of its own (a pipe for each check of a
    // pointer's type), and a small limit stops it rather than the program.
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
    if (!std::filesystem::exists(kPrlimit)) GTEST_SKIP() << "no prlimit";
    SetupFile setup;
    setup.max_file_size = "100000000";
    setup.default_part_size = "100000";
    for (int area = 1; area <= kAreas; ++area) {
      std::string folder = "areas/a" + std::to_string(area) + "/";
      setup.directory_lines.push_back("~ AREA" + std::to_string(area) + " ~ " + folder + " ~ Area");
      bbs.write(folder + "INDEX", large_index(area, 1.2));
    }
    bbs.write_setup(setup);
    bbs.write("HOME/WHAT.TRL", crlf({"-- what trailer --"}));
  }

  // Runs the program on one request of `subject` under a limit of `files`
  // open files (0: none); true when the run ended normally.
  bool run_under_limit(const std::string& subject, int files) {
    bbs.write("REQDIR.OUT", "");
    std::filesystem::remove(bbs.root() / "ERROR.LOG");
    bbs.write("REQDIR.IN", request("Q1AAA", subject));
    RunResult r = files == 0 ? bbs.run()
                             : bbs.run_program(kPrlimit, {"--nofile=" + std::to_string(files), vandrel_exe()});
    // Under too small a limit the program may not even start.
    return r.exit_status == 0 && !bbs.exists("ERROR.LOG") && !bbs.exists("REQDIR.IN");
  }

  // The least limit under which a run answers a catalogue request: the
  // standard descriptors, those the run holds throughout, the reply file,
  // and one for the file it reads into the reply. A search needs no more.
  int least_limit() {
    for (int files = 4; files < 32; ++files) {
      if (run_under_limit("W", files)) return files;
    }
    ADD_FAILURE() << "no limit below 32 lets a run go on";
    return 32;
  }

  // The reply of one FIND under a limit of `files` open files (0: none).
  std::string find_under_limit(int files) {
    EXPECT_TRUE(run_under_limit("FIND packet radio", files))
        << "limit of " << files << " files: " << bbs.read("ERROR.LOG");
    return mask_clock(bbs.read("REQDIR.OUT"));
  }

  Installation bbs;
};

TEST_F(OpenFileLimit, EveryAreaIsSearchedInTableOrderUnderEveryLimit) {
  std::vector<std::string> expected = {"SP Q1AAA@Q9BBS.#RGN.ST.CTY < REQDIR", "Accepted >FIND PACKET RADIO",
                                       "A search of the database indexes at Q5ZZZ on MM-DD-YYYY at HH:MM:SS",
                                       "for { PACKET RADIO } found the following "};
  for (int area = 1; area <= kAreas; ++area) {
    std::string name = "AREA" + std::to_string(area);
    expected.insert(expected.end(), {"", "In the database  " + name + "             Description ",
                                     name + "A.ZIP  packet radio, first", name + "B.ZIP  PACKET RADIO, last"});
  }
  expected.insert(expected.end(), {"-- what trailer --", "", std::string(kSignature), "", "/EX"});
  // Under the least limit one INDEX at a time can be open.
  const int least = least_limit();
  for (int files : {0, 64, least + 6, least + 4, least + 2, least + 1, least}) {
    EXPECT_EQ(find_under_limit(files), crlf(expected)) << "limit of " << files << " open files";
  }
}

TEST_F(OpenFileLimit, AnIndexThatCannotBeOpenedByItselfIsPassedOverAlone) {
  // One INDEX is unreadable: a folder where the file should be. The others
  // still come, under a small limit as under none.
  std::filesystem::remove(bbs.root() / "areas/a3/INDEX");
  bbs.make_folder("areas/a3/INDEX");
  for (int files : {0, least_limit()}) {
    std::string reply = find_under_limit(files);
    for (int area = 1; area <= kAreas; ++area) {
      std::string heading = "In the database  AREA" + std::to_string(area) + " ";
      EXPECT_EQ(reply.find(heading) != std::string::npos, area != 3) << files << " files, area " << area;
    }
  }
}

}  // namespace
}  // namespace vandrel::testing
