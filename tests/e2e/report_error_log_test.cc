// vandrel-report on what went wrong and on logs that are not where or what
// they should be: ERROR.LOG and its rotated copy with records of every
// kind (one cut short, one of no known kind), a rotation with a number
// missing and with logrotate's dated names, a log named twice, standard
// input, a line of 50 MB without an end under a limit of the address space,
// a page for the public without call signs, an installation named with
// --setup, and a report that cannot be written leaving the old one whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/gzipped.h"
#include "support/installation.h"

namespace vandrel::testing {
namespace {

std::string report_exe() { return VANDREL_REPORT_EXE; }

const std::string kRule(66, '-');

std::string activity_log(const std::vector<std::string>& records) {
  std::vector<std::string> lines = {"SP Q5ZZZ < REQDIR", "VANDACT log >11-01-2026 09:00:00", ""};
  for (const std::string& record : records) {
    lines.push_back(record);
    lines.push_back(kRule);
  }
  return crlf(lines);
}

std::string record_on(const std::string& date, const std::string& subject = "W") {
  return date + " 08:00:00  Q1AAA@Q9BBS.#RGN " + subject + " ** OK **";
}

class ReportOfErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupFile setup;
    setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals", "~ GAMES ~ areas/games/ ~ Games"};
    bbs.write_setup(setup);
    bbs.write("HOME/VANDACT.LOG", activity_log({record_on("12-04-2026", "W DOCS")}));
  }

  RunResult report(const std::vector<std::string>& args = {}) const {
    return bbs.run_program(report_exe(), args);
  }

  Installation bbs;
};

// Each kind of record as vandrel writes it; the rotated copy holds the
// older ones. The last record of ERROR.LOG was cut short by a crash.
TEST_F(ReportOfErrors, ErrorLogRecordsOfEveryKind) {
  const std::string activity = "12-02-2026 10:00:00  Q1AAA W DOCS ** OK **" + std::string(40, ' ');
  bbs.write("ERROR.LOG.1", crlf({
                               "*** Vandrel *** Execution error )",
                               "Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 62",
                               "  Subject > W DOCS",
                               activity,
                               kRule,
                               "*** Vandrel *** Repair of a reply file )",
                               "File > REQDIR.OUT",
                               "Repair > 120 bytes of a message without its /EX cut back",
                               "Date > 12-03-2026 06:00:00",
                               kRule,
                           }));
  bbs.write("ERROR.LOG", crlf({
                             "*** Vandrel *** Execution error )",
                             "Type of error > File not found, system can't find requested Filename.ext",
                             "  Subject > ",
                             "",
                             kRule,
                             "*** Vandrel *** Callbook not answering )",
                             "Requests without a name > 17",
                             "Date > 12-04-2026 07:00:00",
                             kRule,
                             "*** Vandrel *** Something of a later version )",
                             "Whatever > 1",
                             kRule,
                             "*** Vandrel *** Execution error )",
                             "Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 62",
                             "  Subject > FIND X",
                         }));
  RunResult text = report();
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_TRUE(text.out.starts_with(R"(Vandrel activity from 2026-12-04 to 2026-12-04 (1 day)
Read 3 logs: 1 record, 0 lines that are no record

What went wrong
  3 aborts, 1 repair of a reply file, 1 notice of the callbook not answering
  Requests answered without a name for want of the callbook: 17
  error 53 file not found                            1
    File not found, system can't find requested Filename.ext
  error 62 input past end of file                    2  last 2026-12-02
    Check ERROR.DOC or, Contact Tamsk with this number > 62
  Latest records of ERROR.LOG:
    2026-12-02 10:00:00  abort: Check ERROR.DOC or, Contact Tamsk with this...
    2026-12-03 06:00:00  repair: REQDIR.OUT: 120 bytes of a message without...
    (no date)            abort: File not found, system can't find requested...
    2026-12-04 07:00:00  callbook not answering: 17 requests without a name
    (no date)            abort: Check ERROR.DOC or, Contact Tamsk with this...
  1 record of ERROR.LOG of no known kind

Requests: 1 in all, 1.0 a day
)")) << text.out;

  RunResult json = report({"--json"});
  EXPECT_EQ(json.exit_status, 0) << json.err;
  EXPECT_NE(json.out.find(R"json("what_went_wrong": {"error_log_read": true, "aborts": 3, "repairs": 1, "callbook_not_answering": 1, "requests_without_name": 17, "unreadable_records": 1,
    "aborts_by_number": [
      {"number": 53, "condition": "file not found", "message": "File not found, system can't find requested Filename.ext", "count": 1, "last": null},
      {"number": 62, "condition": "input past end of file", "message": "Check ERROR.DOC or, Contact Tamsk with this number > 62", "count": 2, "last": "2026-12-02 10:00:00"}
    ],
    "latest": [
      {"kind": "abort", "when": "2026-12-02 10:00:00", "number": 62, "text": "Check ERROR.DOC or, Contact Tamsk with this number > 62"},
      {"kind": "repair", "when": "2026-12-03 06:00:00", "text": "REQDIR.OUT: 120 bytes of a message without its /EX cut back"},
      {"kind": "abort", "when": null, "number": 53, "text": "File not found, system can't find requested Filename.ext"},
      {"kind": "callbook_not_answering", "when": "2026-12-04 07:00:00", "requests_without_name": 17},
      {"kind": "abort", "when": null, "number": 62, "text": "Check ERROR.DOC or, Contact Tamsk with this number > 62"}
    ],)json"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"path\": \"ERROR.LOG.1\", \"records\": 2, \"odd_lines\": 0"),
            std::string::npos);

  // The days asked for pick the dated records; those without a date stay.
  RunResult since = report({"--json", "--since", "2026-12-04"});
  EXPECT_NE(since.out.find("\"aborts\": 2, \"repairs\": 0, \"callbook_not_answering\": 1"),
            std::string::npos)
      << since.out;

  // On the page, what went wrong comes first.
  RunResult page = report({"--html", "page.html"});
  EXPECT_EQ(page.exit_status, 0) << page.err;
  std::string html = bbs.read("page.html");
  size_t wrong = html.find("<h2>What went wrong</h2>");
  EXPECT_NE(wrong, std::string::npos);
  EXPECT_LT(wrong, html.find("<h2>Requests per day</h2>"));
  EXPECT_NE(html.find("62 input past end of file<br><small>Check ERROR.DOC"), std::string::npos);

  // Named as a log, an error log is read as one, not as lines of no record.
  RunResult named = report({"ERROR.LOG", "HOME/VANDACT.LOG"});
  EXPECT_TRUE(named.out.starts_with("Vandrel activity from 2026-12-04 to 2026-12-04 (1 day)\n"
                                    "Read 2 logs: 1 record, 0 lines that are no record\n\n"
                                    "What went wrong\n"
                                    "  2 aborts, 0 repairs of a reply file, 1 notice"))
      << named.out;
}

// A number missing in the rotation and copies of logrotate's dateext: all
// of them are read, and each finding is a warning in the report and on
// standard error.
TEST_F(ReportOfErrors, RotationWithAGapAndDatedNames) {
  bbs.write("HOME/VANDACT.LOG.1", activity_log({record_on("12-03-2026")}));
  bbs.write("HOME/VANDACT.LOG.2.gz", gzipped(activity_log({record_on("12-02-2026")})));
  bbs.write("HOME/VANDACT.LOG.5.gz", gzipped(activity_log({record_on("11-28-2026")})));
  bbs.write("HOME/VANDACT.LOG-20261101.gz", gzipped(activity_log({record_on("10-31-2026")})));
  bbs.write("HOME/VANDACT.LOG-20261001", activity_log({record_on("09-30-2026")}));
  bbs.write("HOME/VANDACT.LOG.bak", activity_log({record_on("09-01-2026")}));  // no copy of logrotate's
  RunResult result = report({"--json"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err,
            "vandrel-report: HOME/VANDACT.LOG.3 to .4: missing from the rotation; the older logs are read\n"
            "vandrel-report: HOME/VANDACT.LOG-20261001 and 1 more: rotated under dated names; read as well\n");
  EXPECT_NE(result.out.find("\"requests\": 6,"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"period\": {\"first\": \"2026-09-30\", \"last\": \"2026-12-04\""),
            std::string::npos);
  EXPECT_NE(result.out.find(
                "\"warnings\": [\"HOME/VANDACT.LOG.3 to .4: missing from the rotation; the older "
                "logs are read\", \"HOME/VANDACT.LOG-20261001 and 1 more: rotated under dated "
                "names; read as well\"]"),
            std::string::npos);

  std::filesystem::remove(bbs.root() / "HOME/VANDACT.LOG.5.gz");
  bbs.write("HOME/VANDACT.LOG.3", activity_log({record_on("11-30-2026")}));
  RunResult text = report();
  EXPECT_NE(text.out.find("What went wrong\n"
                          "  Warning: HOME/VANDACT.LOG-20261001 and 1 more: rotated under dated names;\n"
                          "    read as well\n\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("missing"), std::string::npos);
}

// One file named twice (or so that the names differ only in "./") is read
// once; "-" is standard input.
TEST_F(ReportOfErrors, LogsNamedTwiceAndStandardInput) {
  RunResult twice = report({"--json", "HOME/VANDACT.LOG", "./HOME//VANDACT.LOG"});
  EXPECT_NE(twice.out.find("\"requests\": 1,"), std::string::npos) << twice.out;

  bbs.write("old.log", activity_log({record_on("12-01-2026"), record_on("12-02-2026")}));
  RunResult piped = bbs.run_program(
      "/bin/sh", {"-c", "exec \"$0\" --json - HOME/VANDACT.LOG < old.log", report_exe()});
  EXPECT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_NE(piped.out.find("{\"path\": \"-\", \"records\": 2,"), std::string::npos) << piped.out;
  EXPECT_NE(piped.out.find("\"requests\": 3,"), std::string::npos);
}

// What a crash often leaves: 50 MB of NULs without a line end. Every form
// of the report keeps within 16 MiB of address space (the limit measures
// it; no timer), shows the line cut to its first bytes with its length,
// and counts the records before it.
TEST_F(ReportOfErrors, ALongLineWithoutAnEndStaysWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime reserves address space of its own";
#else
  const char* kPrlimit = "/usr/bin/prlimit";
  if (!std::filesystem::exists(kPrlimit)) GTEST_SKIP() << "no prlimit";
  if (report_exe().find("/emulated/") != std::string::npos) GTEST_SKIP() << "under an emulator";
  constexpr size_t kLength = 50u << 20;
  std::string log = activity_log({record_on("12-03-2026")}) + std::string(kLength, '\0');
  bbs.write("HOME/VANDACT.LOG", log);
  log.clear();
  log.shrink_to_fit();
  const std::string limit = "--as=" + std::to_string(16u << 20);
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{}, {"--json"}, {"--html", "page.html"}}) {
    std::vector<std::string> args = {limit, report_exe()};
    args.insert(args.end(), form.begin(), form.end());
    RunResult result = bbs.run_program(kPrlimit, args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    std::string out = form.empty() || form[0] == "--json" ? result.out : bbs.read("page.html");
    EXPECT_LT(out.size(), 64u << 10);
    if (form.empty()) {
      EXPECT_NE(out.find("Read 1 log: 1 record, 1 line that is no record\n"), std::string::npos);
      EXPECT_NE(out.find("  HOME/VANDACT.LOG:6: " + std::string(41, '.') + " (52428800 bytes)\n"),
                std::string::npos)
          << out;
    } else if (form[0] == "--json") {
      std::string nuls;
      for (int i = 0; i < 200; ++i) nuls += "\\u0000";
      EXPECT_NE(out.find("{\"file\": \"HOME/VANDACT.LOG\", \"line\": 6, \"length\": 52428800, "
                         "\"text\": \"" + nuls + "\"}"),
                std::string::npos);
    } else {
      EXPECT_NE(out.find(std::string(200, '.') + "</code> (the first 200 of 52428800 bytes)"),
                std::string::npos);
    }
  }
#endif
}

// A page to publish: no call sign of a requester or a BBS, no line of the
// logs that may hold one. The installation is named by its setup file.
TEST_F(ReportOfErrors, APageToPublishOfAnInstallationNamedBySetupFile) {
  bbs.write("HOME/VANDACT.LOG", activity_log({record_on("12-04-2026", "W DOCS"),
                                              "12-04-2026 09:00:00  Q7SECRET W"}));
  Installation elsewhere;
  const std::string setup = (bbs.root() / "VANDCONF.CFG").string();
  RunResult result = elsewhere.run_program(
      report_exe(), {"--setup", setup, "--no-calls", "--html", "page.html"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string html = elsewhere.read("page.html");
  for (const char* hidden : {"Q1AAA", "Q9BBS", "Q7SECRET", "id=\"requesters\"", "id=\"home-bbses\""})
    EXPECT_EQ(html.find(hidden), std::string::npos) << hidden;
  // The areas of that setup file, the one never asked for among them.
  EXPECT_NE(html.find("<tr><td>DOCS<br><small>Manuals</small></td><td class=\"n\">1</td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr><td>GAMES <span class=\"never\">never asked for</span>"),
            std::string::npos);
  EXPECT_NE(html.find("Generated at "), std::string::npos);

  RunResult text = elsewhere.run_program(report_exe(), {"--setup", setup, "--no-calls"});
  EXPECT_EQ(text.out.find("Q1AAA"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("Q7SECRET"), std::string::npos);
  EXPECT_TRUE(text.out.ends_with("Lines that are no record\n  (not shown: they may hold call signs)\n"))
      << text.out;
  EXPECT_NE(text.out.find("  GAMES                              0           0            0  never asked\n"),
            std::string::npos)
      << text.out;
  RunResult missing = elsewhere.run_program(report_exe(), {"--setup", "NONE.CFG"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, "vandrel-report: file not found: NONE.CFG\n");
}

// A report written to a file goes beside it first: a write that fails (a
// file size limit standing in for a full disk) leaves the old report whole
// and nothing beside it.
TEST_F(ReportOfErrors, AFailedWriteLeavesTheOldReport) {
  for (const std::vector<std::string>& form : {std::vector<std::string>{"--html", "report.out"},
                                               {"--json", "--output", "report.out"},
                                               {"--output", "report.out"}}) {
    bbs.write("report.out", "the old report\n");
    std::string command = "trap '' XFSZ; ulimit -f 1; exec \"$0\"";
    for (size_t i = 0; i < form.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    std::vector<std::string> args = {"-c", command, report_exe()};
    args.insert(args.end(), form.begin(), form.end());
    RunResult failed = bbs.run_program("/bin/sh", args);
    EXPECT_EQ(failed.exit_status, 1) << form[0];
    EXPECT_EQ(failed.err, "vandrel-report: report.out: disk full; the report was not written\n")
        << failed.err;
    EXPECT_EQ(bbs.read("report.out"), "the old report\n");
    EXPECT_FALSE(bbs.exists(".report.out.new"));

    RunResult written = bbs.run_program(report_exe(), form);
    EXPECT_EQ(written.exit_status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_NE(bbs.read("report.out"), "the old report\n");
  }
}

}  // namespace
}  // namespace vandrel::testing
