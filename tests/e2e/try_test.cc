// The reply preview through the real executable: `vandrel --try` shows the
// reply a request would get, equal to what a real run then appends, and
// leaves every file of the installation as it was: no log record, no
// rotation step, no reply or hold file, no lock waited for.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "support/installation.h"
#include "support/requests.h"
#include "support/tree_snapshot.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

// The part after "@" in a `--from` address and the home of the request a real run answers. It is
// unlike "#HELD.", the name VANDPART.CFG gives a hold size for, so replies to it are expected in
// REQDIR.OUT.
const std::string kHome = "Q9BBS.#RGN.ST.CTY";
// Follows the quoted outcome on the preview's last line. It is compared exactly, line end
// included, so a change of the program's wording has to be made here too.
const std::string kNothingWritten = "; nothing was written (no log record, no rotation step, no reply file)\n";

// An installation that has seen runs before: logs, a reply file and an
// error log with content, a rotating trailer part way through its lines,
// two areas with files and indexes, and settings that hold some replies
// in a hold file of small parts.
struct TryInstallation {
  TryInstallation() {
    SetupFile setup;
    setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals and guides",
                             "~ PROGS ~ areas/progs/ ~ Programs", "~ BIG ~ areas/big/ ~ Too many to list"};
    bbs.write_setup(setup);
    // With 100 as its size, the held reply to "w docs" has to split, and its parts go to 100.OUT,
    // the name made from that number.
    bbs.write("VANDPART.CFG", crlf({"#HELD. 100 HOLD", "LOCAL 5000"}));
    // Five of the six names match "*.txt" and BEACON.DOC does not, so the pattern of "w docs
    // *.txt" has something to leave out.
    for (const char* name : {"AX25.TXT", "KISS.TXT", "BEACON.DOC", "README.TXT", "NETROM.TXT", "TNC2.TXT"})
      bbs.write(std::string("areas/docs/") + name, "text\r\n");
    bbs.write("areas/docs/INDEX", crlf({"AX25.TXT  the packet radio link layer", "KISS.TXT  talking to a TNC"}));
    // The area holds no .TXT file, which is what makes "w progs *.txt" end as "None found ".
    bbs.write("areas/progs/YAPP.ZIP", std::string(3000, 'y'));
    bbs.write("areas/progs/INDEX", crlf({"YAPP.ZIP  packet file transfer"}));
    // Enough files for the listing of "w big" to count as oversize, so that the area's INDEX goes
    // out in its place.
    for (int i = 0; i < 200; ++i) bbs.write("areas/big/F" + std::to_string(i) + ".ZIP", "zip");
    bbs.write("areas/big/INDEX", crlf({"F0.ZIP  the first of many"}));
    bbs.write("HOME/VANDREL.REP", crlf({"Welcome to the REQDIR service."}));
    bbs.write("HOME/VANDREL.TRL", crlf({"73 de the sysop"}));
    bbs.write("HOME/ROTATE.TRL", crlf({" 3  ", "Tip one.", "Tip two.", "Tip three."}));
    bbs.write("HOME/LIST.TRL", crlf({"-- list trailer --"}));
    bbs.write("HOME/WHAT.TRL", crlf({"-- what trailer --"}));
    bbs.write("HOME/VANDACT.LOG", crlf({"SP Q5ZZZ < REQDIR", "VANDACT log >12-23-2026 08:00:00", "", "an earlier record"}));
    bbs.write("HOME/INPUT.TXT", crlf({"SP Q5ZZZ < Q5ZZZ", "INPUT log >12-23-2026 08:00:00", ""}));
    // With an earlier reply in the file, a run that overwrote instead of appending, or a preview
    // that touched the file, would show in the comparisons.
    bbs.write("REQDIR.OUT", crlf({"SP Q7OLD < REQDIR", "an earlier reply", "/EX"}));
    bbs.write("ERROR.LOG", crlf({"*** Vandrel *** Execution error )", "an earlier record"}));
    bbs.make_folder("sockets");
  }

  // Points SAMAPI_DIR at the folder made by the constructor. It lies under the root, so whatever a
  // preview left there would show in the tree snapshot as well.
  RunResult run_vandrel(const std::vector<std::string>& args = {}) const {
    return bbs.run(args, {{"SAMAPI_DIR", (bbs.root() / "sockets").string()}});
  }

  Installation bbs;
};

// What `--try` printed, cut into its heading, the reply and its last line.
struct Preview {
  // The line ends stay in the pieces: after a successful cut the three joined give the output
  // again.
  std::string heading, reply, last;
};

// Takes the last occurrence of the closing words, so the same words inside a reply do not end it
// early. For "H\nR\r\n--try: the outcome is..." the first line ends at 1 and the last starts at 5,
// which leaves the 3 bytes "R\r\n" as the reply. Output without both marks in that order comes
// back whole as the heading, where the failing comparison then prints it.
Preview cut(const std::string& out) {
  size_t first_end = out.find('\n');
  size_t last_start = out.rfind("--try: the outcome is");
  if (first_end == std::string::npos || last_start == std::string::npos || last_start <= first_end) return {out, "", ""};
  return {out.substr(0, first_end + 1), out.substr(first_end + 1, last_start - first_end - 1), out.substr(last_start)};
}

TEST(Try, ThePreviewIsWhatARunAppendsAndChangesNothing) {
  struct Case {
    const char* kind;
    std::string subject;
    std::string from;    // --from; empty for none
    std::string call, home;  // of the request a real run then answers
    std::string file;    // the file it goes to
    std::string heading;  // empty: the heading of a reply to REQDIR.OUT
    // Compared with its closing quote directly behind it, so the trailing blank in "None found "
    // counts.
    std::string outcome;
  } cases[] = {
      {"catalogue", "w", "Q1AAA@" + kHome, "Q1AAA", kHome, "REQDIR.OUT", "", "OK"},
      {"listing", "w docs *.txt", "Q1AAA@" + kHome, "Q1AAA", kHome, "REQDIR.OUT", "", "OK"},
      {"search", "find packet", "Q1AAA@" + kHome, "Q1AAA", kHome, "REQDIR.OUT", "", "OK"},
      {"search finding nothing", "index antenna", "Q1AAA@" + kHome, "Q1AAA", kHome, "REQDIR.OUT", "", "OK"},
      {"listing finding nothing", "w progs *.txt", "Q1AAA@" + kHome, "Q1AAA", kHome, "REQDIR.OUT", "", "None found "},
      {"information", "info", "Q1AAA@" + kHome, "Q1AAA", kHome, "REQDIR.OUT", "", "OK"},
      {"not recognized", "hello there", "Q1AAA@" + kHome, "Q1AAA", kHome, "REQDIR.OUT", "", "Not recognized"},
      {"oversize listing, its index sent instead", "w big", "Q1AAA@" + kHome, "Q1AAA", kHome, "REQDIR.OUT", "",
       "Substituted "},
      {"invalid area", "w nosuch", "Q1AAA@" + kHome, "Q1AAA", kHome, "REQDIR.OUT", "", "Invalid directory "},
      {"held reply in parts", "w docs", "Q2BBB@Q8BBS.#HELD.ST.CTY", "Q2BBB", "Q8BBS.#HELD.ST.CTY", "100.OUT",
       "--try: the reply to Q2BBB@Q8BBS.#HELD.ST.CTY, held (HOLD in VANDPART.CFG): a run would append it to "
       "the hold file 100.OUT\n",
       "OK"},
      {"local sender, the BBS's own call", "w", "", "Q5ZZZ", "", "REQDIR.OUT", "", "OK"},
  };
  // One installation serves all cases: each real run adds to its logs and replies, and the next
  // case previews from that state. The snapshot is therefore taken anew for each case.
  TryInstallation install;
  const Installation& bbs = install.bbs;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--try", c.subject};
    if (!c.from.empty()) args.insert(args.end(), {"--from", c.from});
    std::map<std::string, std::string> before = tree_snapshot(bbs.root());
    RunResult tried = install.run_vandrel(args);
    EXPECT_EQ(tried.exit_status, 0) << c.kind << ": " << tried.out;
    EXPECT_EQ(tried.err, "") << c.kind;
    EXPECT_EQ(tree_snapshot(bbs.root()), before) << c.kind << ": --try changed the installation";
    Preview preview = cut(tried.out);
    std::string address = c.call + (c.home.empty() ? "" : "@" + c.home);
    std::string heading = c.heading.empty() ? "--try: the reply to " + address + ": a run would append it to REQDIR.OUT\n"
                                            : c.heading;
    EXPECT_EQ(preview.heading, heading) << c.kind;
    EXPECT_EQ(preview.last, "--try: the outcome is \"" + c.outcome + "\"" + kNothingWritten) << c.kind;

    // The run that answers the same request now appends the same reply,
    // with the rotating line the preview showed.
    std::string replies_before = bbs.read(c.file);
    // The request is written only after the snapshots were compared, since both it and the run
    // that answers it change the tree.
    bbs.write("REQDIR.IN", request(c.call, c.subject, c.home));
    RunResult run = install.run_vandrel();
    ASSERT_EQ(run.exit_status, 0) << c.kind << ": " << run.out;
    std::string appended = bbs.read(c.file).substr(replies_before.size());
    // Preview and run happen at different times, so clock readings are masked on both sides.
    EXPECT_EQ(mask_clock(preview.reply), mask_clock(appended)) << c.kind;
    // Equality alone would also hold for two empty or equally cut replies.
    EXPECT_NE(appended.find("/EX\r\n"), std::string::npos) << c.kind;
    if (c.file == "100.OUT") {
      EXPECT_NE(appended.find("Continued in Vandpart # 2"), std::string::npos) << "a reply in parts";
    }
  }
}

TEST(Try, ARequestThatWouldAbortNamesTheErrorAndChangesNothing) {
  struct Case {
    const char* name;
    // Applied before the snapshot is taken, so the damage itself does not count as a change by the
    // preview.
    std::function<void(const Installation&)> change;
    std::string from;
    std::string error_line;  // the "Type of error" line the run's ERROR.LOG then holds
  } cases[] = {
      {"a held part size that names no hold file",
       [](const Installation& bbs) { bbs.write("VANDPART.CFG", crlf({"#BIG. 1E30 HOLD"})); },
       "Q3CCC@Q8BBS.#BIG.ST.CTY",
       "Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 6"},
      {"a reply file that is a folder",
       [](const Installation& bbs) {
         // The constructor wrote a file of this name, which must go before a folder can take it.
         fs::remove(bbs.root() / "REQDIR.OUT");
         bbs.make_folder("REQDIR.OUT");
       },
       "Q1AAA@" + kHome, "Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 75"},
  };
  for (const Case& c : cases) {
    TryInstallation install;
    const Installation& bbs = install.bbs;
    c.change(bbs);
    std::map<std::string, std::string> before = tree_snapshot(bbs.root());
    RunResult tried = install.run_vandrel({"--try", "w", "--from", c.from});
    // The preview reports the abort with status 1, while the real run that aborts below still ends
    // with 0.
    EXPECT_EQ(tried.exit_status, 1) << c.name;
    EXPECT_NE(tried.out.find("--try: this request would abort the run (error "), std::string::npos) << c.name << tried.out;
    EXPECT_NE(tried.out.find(c.error_line + "\n"), std::string::npos) << c.name << ": " << tried.out;
    EXPECT_EQ(tree_snapshot(bbs.root()), before) << c.name;

    // Cuts at the "@": "Q3CCC@Q8BBS.#BIG.ST.CTY" gives the call "Q3CCC" and the home
    // "Q8BBS.#BIG.ST.CTY".
    std::string call = c.from.substr(0, c.from.find('@'));
    bbs.write("REQDIR.IN", request(call, "w", c.from.substr(c.from.find('@') + 1)));
    ASSERT_EQ(install.run_vandrel().exit_status, 0);
    // The record the constructor put into ERROR.LOG has no such line, so a match comes from this
    // run. The log ends its lines with CR LF, the preview's output with LF alone.
    EXPECT_NE(bbs.read("ERROR.LOG").find(c.error_line + "\r\n"), std::string::npos)
        << c.name << ": the run aborts as the preview said";
  }
}

// The preview takes no lock: it reads while a run holds the installation.
TEST(Try, ARunHoldingTheLockDoesNotHoldUpThePreview) {
  TryInstallation install;
  // The constructor makes no lock file, hence O_CREAT. O_CLOEXEC keeps the descriptor out of the
  // started program, so the lock stays with this test alone.
  int fd = ::open((install.bbs.root() / "VANDREL.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // The lock is released only after this call returns, so a preview that waited for it could not
  // get it.
  RunResult tried = install.run_vandrel({"--try", "info"});
  ::close(fd);
  EXPECT_EQ(tried.exit_status, 0) << tried.out;
  EXPECT_NE(tried.out.find("Welcome to the REQDIR service."), std::string::npos);
}

TEST(Try, ArgumentsThatNameNoRequestAreAUsageError) {
  struct Case {
    std::vector<std::string> args;
    // The exact words between the "vandrel --try: " prefix and the usage line; the whole output is
    // compared, so nothing else may be printed there.
    std::string why;
  } cases[] = {
      {{"--try", "w", "--from"}, "--from needs a call sign"},
      {{"--try", "w", "--from", "Q1AAA Q2BBB"}, "--from takes one call sign, CALL or CALL@BBS, without blanks"},
      {{"--try", "w", "--from", "Q1AAA@"}, "--from takes CALL or CALL@BBS"},
      {{"--try", "w\nfind x"}, "a subject is one line"},
  };
  for (const Case& c : cases) {
    TryInstallation install;
    std::map<std::string, std::string> before = tree_snapshot(install.bbs.root());
    RunResult tried = install.run_vandrel(c.args);
    // Status 2 sets a usage error apart from a request that would abort, which gives 1.
    EXPECT_EQ(tried.exit_status, 2) << c.why;
    EXPECT_EQ(tried.out, "vandrel --try: " + c.why + "\nUsage: vandrel --try SUBJECT [--from CALL[@BBS]]\n");
    EXPECT_EQ(tree_snapshot(install.bbs.root()), before) << c.why;
  }
}

}  // namespace
}  // namespace vandrel::testing
