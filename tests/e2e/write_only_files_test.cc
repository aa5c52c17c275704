// Files and folders the run may write but not read, run as the unprivileged
// user nobody: a reply file, a hold file or the activity logs of mode 0222,
// a home folder or an installation folder that may be written and searched
// but not listed (0333). The run writes what it must and ends normally: its
// closing sync forces what it wrote with the access that writing needs, the
// logs keep their records, and the request file goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "support/installation.h"
#include "support/requests.h"
#include "support/unprivileged.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSignatureLine(kSignature);

std::vector<std::string> not_recognized(const std::string& address, const std::string& subject) {
  return {"SP " + address + " < REQDIR",
          "Not recognized > " + subject,
          "REQFIL@Q5ZZZ has found a message from you we cannot process ",
          "",
          "  Possibly your request is not formatted properly, please try again",
          "  or use REQDIR for files and directories available. ",
          "",
          kSignatureLine,
          "",
          "/EX"};
}

std::vector<std::string> listing(const std::string& address) {
  return {"SP " + address + " < REQDIR",
          "Accepted > W DOCS",
          "Files available in the DOCS Directory at Q5ZZZ on MM-DD-YYYY at HH:MM:SS",
          "",
          "README.TXT   7      ",
          "-- what trailer --",
          "",
          kSignatureLine,
          "",
          "/EX"};
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct WriteOnlyCase {
  const char* name;
  std::function<void(const Installation&)> lay_out;  // before the modes are set
  std::map<std::string, fs::perms> modes;            // below the installation
  // Each output file and the lines it holds after the run.
  std::map<std::string, std::vector<std::string>> replies;
  // Files the run appends to, and what they held before it, which stays.
  std::map<std::string, std::string> kept = {};
};

const std::string kOldRecords =
    crlf({"SP Q5ZZZ < Q1AAA", "an older record, long enough to be kept at the end of the run", ""});

TEST(WriteOnlyFiles, TheRunEndsNormallyAndKeepsEveryReply) {
  std::string why = why_not_as_nobody();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string remote = "Q1AAA@Q9BBS.#RGN.ST.CTY";
  const fs::perms write_only = fs::perms(0222), searchable = fs::perms(0333);
  const std::vector<WriteOnlyCase> cases = {
      {"a reply file that may be written but not read",
       [](const Installation& bbs) { bbs.write("REQDIR.OUT", ""); },
       {{"REQDIR.OUT", write_only}},
       {{"REQDIR.OUT", joined(not_recognized(remote, "HELLO"), listing(remote))}}},
      {"a hold file that may be written but not read",
       [](const Installation& bbs) {
         bbs.write("VANDPART.CFG", crlf({"LOCAL 3000 HOLD"}));
         bbs.write("3000.OUT", "");
       },
       {{"3000.OUT", write_only}},
       {{"3000.OUT", not_recognized("Q2BBB", "HELD")},
        {"REQDIR.OUT", joined(not_recognized(remote, "HELLO"), listing(remote))}}},
      {"a home folder that may be written and searched but not listed",
       [](const Installation&) {},
       {{"HOME", searchable}},
       {{"REQDIR.OUT", joined(not_recognized(remote, "HELLO"), listing(remote))}}},
      {"an installation folder that may be written and searched but not listed",
       [](const Installation&) {},
       {{"", searchable}},
       {{"REQDIR.OUT", joined(not_recognized(remote, "HELLO"), listing(remote))}}},
      {"activity logs that may be written but not read",
       [](const Installation& bbs) {
         bbs.write("HOME/VANDACT.LOG", kOldRecords);
         bbs.write("HOME/INPUT.TXT", kOldRecords);
       },
       {{"HOME/VANDACT.LOG", write_only}, {"HOME/INPUT.TXT", write_only}},
       {{"REQDIR.OUT", joined(not_recognized(remote, "HELLO"), listing(remote))}},
       {{"HOME/VANDACT.LOG", kOldRecords}, {"HOME/INPUT.TXT", kOldRecords}}},
  };
  for (const WriteOnlyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Installation bbs;
    SetupFile setup;
    setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals"};
    bbs.write_setup(setup);
    bbs.write("HOME/WHAT.TRL", crlf({"-- what trailer --"}));
    bbs.write("areas/docs/README.TXT", "read me");
    c.lay_out(bbs);
    std::string requests = request("Q1AAA", "hello") + request("Q1AAA", "W DOCS");
    if (c.replies.count("3000.OUT")) requests += request("Q2BBB", "held", "");
    bbs.write("REQDIR.IN", requests);
    std::map<fs::path, fs::perms> modes;
    for (const auto& [relative, perms] : c.modes) modes[bbs.root() / relative] = perms;
    RunResult r = run_as_nobody(bbs, modes);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");
    EXPECT_FALSE(bbs.exists("REQDIR.IN")) << "the requests were answered";
    for (const auto& [file, lines] : c.replies) {
      EXPECT_EQ(mask_clock(bbs.read(file)), crlf(lines)) << file;
    }
    for (const auto& [file, before] : c.kept) {
      EXPECT_EQ(bbs.read(file).substr(0, before.size()), before) << file << " lost what it held";
    }
    EXPECT_NE(bbs.read("HOME/VANDACT.LOG").find("Not recognized"), std::string::npos);
  }
}

}  // namespace
}  // namespace vandrel::testing
