// Faults of the system under a run of the real executable, provoked the
// way Linux allows: a full disk (/dev/full under a hold file, and a small
// tmpfs when the test may mount one), a log path that is a folder, the home
// folder or an area folder missing, an INDEX that is a folder or a named
// pipe, a request file that is a named pipe, and, run as an unprivileged
// user (the tests run as root, whom permissions do not stop), an INDEX that
// cannot be read, an ERROR.LOG and a reply file that cannot be written and
// a request file that cannot be deleted. Each run ends as the program
// defines it: an abort writes its ERROR.LOG record (unless that is the
// fault), keeps the request file and the replies written before it, and
// exits 0; a log that cannot be created is an error no handler catches,
// with a non-zero exit and a report on standard error.
//
// The faults Linux cannot provoke at will are injected by a double instead
// (tests/unit/fault_run_test.cc).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/installation.h"
#include "support/small_disk.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

std::string error_line(int number) {
  return "Type of error > Check ERROR.DOC or, Contact Tamsk with this number > " + std::to_string(number);
}

const std::string kRemote = "Q1AAA@Q9BBS.#RGN.ST.CTY";

// The faults made with Linux's own means (/dev/full, tmpfs, named pipes,
// another user) need the Linux build; another build under test (the Windows
// one, run by wine) skips them.
bool linux_build_under_test() { return std::getenv("VANDREL_TEST_EXE") == nullptr; }

std::string not_recognized(std::string_view address, std::string_view subject) {
  return crlf({"SP " + std::string(address) + " < REQDIR", "Not recognized > " + std::string(subject),
               "REQFIL@Q5ZZZ has found a message from you we cannot process ", "",
               "  Possibly your request is not formatted properly, please try again",
               "  or use REQDIR for files and directories available. ", "", kSignature, "", "/EX"});
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupFile setup;
    setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals", "~ GONE ~ areas/gone/ ~ Removed",
                             "~ PROGS ~ areas/progs/ ~ Programs"};
    bbs.write_setup(setup);
    bbs.write("areas/docs/README.TXT", "read me");
    bbs.write("areas/docs/INDEX", crlf({"README.TXT  packet radio for beginners"}));
    bbs.write("areas/progs/INDEX", crlf({"TNC.ZIP  packet radio terminal"}));
  }

  // The abort left everything as it was: status 0, the request file as
  // written, the record (when `logged`) and the message on the console.
  void expect_abort(const RunResult& r, const std::string& requests, int number, bool logged = true) {
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(bbs.read("REQDIR.IN"), requests) << "the next run must answer them again";
    EXPECT_NE(r.out.find("*** Vandrel ***  Execution ERROR, program aborting \n" + error_line(number)),
              std::string::npos)
        << r.out;
    if (logged) {
      EXPECT_NE(bbs.read("ERROR.LOG").find("*** Vandrel *** Execution error )\r\n" + error_line(number)),
                std::string::npos)
          << bbs.read("ERROR.LOG");
    }
  }

  Installation bbs;
};

TEST_F(Faults, DiskFullUnderAHoldFileKeepsTheRequestsAndTheEarlierReply) {
  if (!linux_build_under_test()) GTEST_SKIP() << "needs the Linux build";
  bbs.write("VANDPART.CFG", crlf({"LOCAL 3000 HOLD"}));
  fs::create_symlink("/dev/full", bbs.root() / "3000.OUT");
  std::string requests = request("Q1AAA", "hello") + request("Q2BBB", "held", "") + request("Q3CCC", "w");
  bbs.write("REQDIR.IN", requests);
  RunResult r = bbs.run();
  expect_abort(r, requests, 61);
  EXPECT_EQ(bbs.read("REQDIR.OUT"), not_recognized(kRemote, "HELLO")) << "the earlier reply is intact";
  EXPECT_NE(bbs.read("ERROR.LOG").find("  Subject > HELD\r\n"), std::string::npos);
}

TEST_F(Faults, DiskFullWhileAReplyIsWrittenAndTheRerunAfterSpaceIsFreed) {
  if (!linux_build_under_test()) GTEST_SKIP() << "needs the Linux build";
  SmallDisk disk(bbs.root(), "256k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  SetUp();  // the installation again, on the small disk
  bbs.write("HOME/VANDREL.REP", std::string(80 * 1024, 'i'));
  std::string requests = request("Q1AAA", "hello") + request("Q1AAA", "info");
  bbs.write("REQDIR.IN", requests);
  bbs.write("HOME/VANDACT.LOG", crlf({"SP Q5ZZZ < REQDIR", "VANDACT log >12-23-2026 08:00:00", ""}));
  bbs.write("HOME/INPUT.TXT", crlf({"SP Q5ZZZ < Q5ZZZ", "INPUT log >12-23-2026 08:00:00", ""}));
  bbs.write("FILLER", std::string(disk.free_bytes() - 24 * 1024, 'f'));

  RunResult r = bbs.run();
  // The disk is full after the failed write, so the record may be lost.
  expect_abort(r, requests, 61, /*logged=*/false);
  EXPECT_TRUE(bbs.read("REQDIR.OUT").starts_with(not_recognized(kRemote, "HELLO")))
      << "the earlier reply is intact";

  fs::remove(bbs.root() / "FILLER");
  r = bbs.run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(bbs.exists("REQDIR.IN")) << "with room again the run completes";
  std::string replies = bbs.read("REQDIR.OUT");
  EXPECT_NE(replies.find(std::string(80 * 1024 - 1, 'i')), std::string::npos);
}

TEST_F(Faults, ALogThatCannotBeCreatedIsAnErrorNoHandlerCatches) {
  struct Case {
    const char* name;
    std::string vandhome_dir;
    const char* folder;  // made where the log should be
  } cases[] = {
      {"the home folder is missing", "NOHOME/", nullptr},
      {"VANDACT.LOG is a folder", "HOME/", "HOME/VANDACT.LOG"},
      {"INPUT.TXT is a folder", "HOME/", "HOME/INPUT.TXT"},
  };
  for (const Case& c : cases) {
    Installation one;
    SetupFile setup;
    setup.vandhome_dir = c.vandhome_dir;
    one.write("VANDCONF.CFG", setup.text());
    if (c.folder) one.make_folder(c.folder);
    std::string requests = request("Q1AAA", "hello");
    one.write("REQDIR.IN", requests);
    RunResult r = one.run();
    EXPECT_NE(r.exit_status, 0) << c.name;
    EXPECT_TRUE(r.err.starts_with("vandrel: error ")) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line";
    EXPECT_EQ(one.read("REQDIR.IN"), requests) << c.name;
    EXPECT_FALSE(one.exists("REQDIR.OUT")) << c.name;
    EXPECT_FALSE(one.exists("ERROR.LOG")) << c.name;
  }
}

TEST_F(Faults, AnErrorLogThatIsAFolderStillEndsTheAbortCleanly) {
  bbs.make_folder("ERROR.LOG");
  std::string requests = request("Q1AAA", "hello") + crlf({"SP REQDIR < Q2BBB x"});  // cut off: 62
  bbs.write("REQDIR.IN", requests);
  RunResult r = bbs.run();
  expect_abort(r, requests, 62, /*logged=*/false);
  EXPECT_TRUE(fs::is_directory(bbs.root() / "ERROR.LOG"));
  EXPECT_EQ(bbs.read("REQDIR.OUT"), not_recognized(kRemote, "HELLO"));
}

TEST_F(Faults, AMissingAreaFolderOrAnIndexThatIsAFolderIsPassedOver) {
  fs::remove(bbs.root() / "areas/progs/INDEX");
  bbs.make_folder("areas/progs/INDEX");  // a folder where the index should be
  bbs.write("REQDIR.IN", request("Q1AAA", "find packet") + request("Q1AAA", "w gone") +
                             request("Q1AAA", "w gone *.*") + request("Q1AAA", "w"));
  RunResult r = bbs.run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");
  std::string replies = bbs.read("REQDIR.OUT");
  EXPECT_NE(replies.find("README.TXT  packet radio for beginners"), std::string::npos)
      << "the other areas are still searched";
  EXPECT_EQ(replies.find("In the database  PROGS"), std::string::npos);
  EXPECT_NE(replies.find("No files were found that matched your search criteria of W GONE\r\n"),
            std::string::npos);
  EXPECT_NE(replies.find("GONE      Removed"), std::string::npos) << "the catalogue still names it";
}

TEST_F(Faults, NamedPipesAreRefusedInsteadOfWaitedFor) {
  if (!linux_build_under_test()) GTEST_SKIP() << "needs the Linux build";
  // An INDEX that is a named pipe is passed over like an unreadable one.
  fs::remove(bbs.root() / "areas/progs/INDEX");
  ASSERT_EQ(::mkfifo((bbs.root() / "areas/progs/INDEX").c_str(), 0666), 0);
  bbs.write("REQDIR.IN", request("Q1AAA", "find packet"));
  RunResult r = bbs.run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  EXPECT_NE(bbs.read("REQDIR.OUT").find("README.TXT  packet radio for beginners"), std::string::npos);

  // A request file that is a named pipe cannot be read: the quiet end.
  Installation one;
  one.write_setup(SetupFile{});
  ASSERT_EQ(::mkfifo((one.root() / "REQDIR.IN").c_str(), 0666), 0);
  r = one.run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(one.exists("REQDIR.OUT"));
}

// Runs the program as the unprivileged user nobody, after opening the
// installation to everyone; skipped when that cannot be done.
class AsNobody : public Faults {
 protected:
  void SetUp() override {
    Faults::SetUp();
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv") || !linux_build_under_test()) {
      GTEST_SKIP() << "needs root, setpriv and the Linux build";
    }
  }
  RunResult run_as_nobody() {
    fs::permissions(bbs.root().parent_path(), fs::perms(0711));
    for (const auto& entry : fs::recursive_directory_iterator(bbs.root())) {
      if (entry.is_symlink() || locked_.count(entry.path())) continue;
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0777) : fs::perms(0666));
    }
    for (const auto& [path, perms] : locked_) fs::permissions(path, perms);
    fs::permissions(bbs.root(), root_perms_);
    return bbs.run_program("/usr/bin/setpriv",
                           {"--reuid=65534", "--regid=65534", "--clear-groups", vandrel_exe()});
  }
  void lock(const std::string& relative, fs::perms perms) { locked_[bbs.root() / relative] = perms; }

  std::map<fs::path, fs::perms> locked_;
  fs::perms root_perms_ = fs::perms(0777);
};

TEST_F(AsNobody, AnUnreadableIndexIsPassedOver) {
  lock("areas/docs/INDEX", fs::perms::none);
  bbs.write("REQDIR.IN", request("Q1AAA", "find packet"));
  RunResult r = run_as_nobody();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  std::string replies = bbs.read("REQDIR.OUT");
  EXPECT_EQ(replies.find("README.TXT"), std::string::npos);
  EXPECT_NE(replies.find("TNC.ZIP  packet radio terminal"), std::string::npos) << replies;
}

TEST_F(AsNobody, AReadOnlyErrorLogStillEndsTheAbortCleanly) {
  const std::string old_record = "an older record\r\n";
  bbs.write("ERROR.LOG", old_record);
  lock("ERROR.LOG", fs::perms(0444));
  std::string requests = request("Q1AAA", "hello") + crlf({"SP REQDIR < Q2BBB x"});
  bbs.write("REQDIR.IN", requests);
  RunResult r = run_as_nobody();
  expect_abort(r, requests, 62, /*logged=*/false);
  EXPECT_EQ(bbs.read("ERROR.LOG"), old_record);
  EXPECT_EQ(bbs.read("REQDIR.OUT"), not_recognized(kRemote, "HELLO"));
}

TEST_F(AsNobody, AReadOnlyReplyFileAborts) {
  bbs.write("REQDIR.OUT", "");
  lock("REQDIR.OUT", fs::perms(0444));
  std::string requests = request("Q1AAA", "hello");
  bbs.write("REQDIR.IN", requests);
  RunResult r = run_as_nobody();
  expect_abort(r, requests, 70);
  EXPECT_NE(bbs.read("ERROR.LOG").find("  Subject > HELLO\r\n"), std::string::npos);
}

TEST_F(AsNobody, ARequestFileThatCannotBeDeletedAbortsAfterTheReplies) {
  // The installation folder is read-only; the files the run writes exist.
  for (const char* name : {"REQDIR.OUT", "ERROR.LOG", "VANDREL.LCK"}) bbs.write(name, "");
  root_perms_ = fs::perms(0555);
  std::string requests = request("Q1AAA", "hello");
  bbs.write("REQDIR.IN", requests);
  RunResult r = run_as_nobody();
  expect_abort(r, requests, 70);
  EXPECT_EQ(bbs.read("REQDIR.OUT"), not_recognized(kRemote, "HELLO"));
  fs::permissions(bbs.root(), fs::perms(0755));
}

// Without its lock file a run cannot make sure that it runs alone: it
// aborts before it reads a request. A lock file that exists is locked even
// where it may only be read (above).
TEST_F(AsNobody, ALockFileThatCannotBeMadeAbortsBeforeAnyReply) {
  bbs.write("ERROR.LOG", "");
  root_perms_ = fs::perms(0555);
  std::string requests = request("Q1AAA", "hello");
  bbs.write("REQDIR.IN", requests);
  RunResult r = run_as_nobody();
  expect_abort(r, requests, 70);
  EXPECT_FALSE(bbs.exists("REQDIR.OUT"));
  EXPECT_FALSE(bbs.exists("VANDREL.LCK"));
  fs::permissions(bbs.root(), fs::perms(0755));
}

}  // namespace
}  // namespace vandrel::testing
