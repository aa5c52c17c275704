// vandrel-report on logs of a throwaway installation: the current log and
// its rotated copies (one plain, one compressed), records of every outcome,
// lines that are no record, the date filters, logs named on the command
// line, the failures it reports, and a log that the real vandrel wrote.
// The text and JSON reports are compared whole.

#include <gtest/gtest.h>

#include <regex>

#include "support/gzipped.h"
#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

// Runs the report program as a separate process over log files laid out in an installation folder,
// then compares its exit status, output streams and HTML page with expected texts. The fixture
// writes a setup, two index files and three logs whose contents were counted by hand; tests built
// on it add filters, name other logs or damage a file. The standalone tests build their own
// installation, and two of them run vandrel first so that its replies or its log are the measure.
// Input files have to be in place before each run, because the programs take their data from disk.
std::string report_exe() { return VANDREL_REPORT_EXE; }

// A log as vandrel writes it: the header, then each record and a rule.
std::string activity_log(const std::vector<std::string>& records) {
  std::vector<std::string> lines = {"SP Q5ZZZ < REQDIR", "VANDACT log >12-01-2026 09:00:00", ""};
  for (const std::string& record : records) {
    lines.push_back(record);
    if (record.size() > 20 && record[2] == '-') lines.emplace_back(kRule);
  }
  return crlf(lines);
}

// Base of the tests that share one set of logs. GoogleTest makes a new fixture object for each
// test, so a test may overwrite or cut these files without touching another. Changing a record
// here shifts the expected counts in several tests at once.
class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupFile setup;
    // GAMES is not among the areas, so the request for it counts under areas that do not exist and
    // stays out of the areas most listed, though by kind it is still a listing.
    setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals", "~ PACKET ~ areas/packet/ ~ Packet"};
    bbs.write_setup(setup);
    // The index files decide which logged phrases count as finding nothing. PACKET RADIO is found
    // in the DOCS index despite the different letter case; MOONBOUNCE is in neither file, so both
    // requests for it are reported.
    bbs.write("areas/docs/INDEX", crlf({"GUIDE.TXT  Packet radio guide"}));
    bbs.write("areas/packet/INDEX", crlf({"NETROM.ZIP  NET/ROM node"}));
    bbs.write("HOME/VANDACT.LOG.2.gz",
              gzipped(activity_log({
                  "12-01-2026 09:15:00  Q1AAA@Q9BBS.#RGN.ST.CTY W ** OK **",
                  "12-01-2026 09:20:00  Q1AAA@Q9BBS.#RGN.ST.CTY W DOCS ** OK **",
                  "12-01-2026 21:00:00  Q2BBB@Q8CCC.#OTH.ST.CTY FIND PACKET RADIO ** OK **",
              })));
    // The lower-case address has to be merged with the upper-case ones: Q3CCC is reported in
    // capitals, and its home BBS brings Q8CCC to three together with the two searches by Q2BBB.
    bbs.write("HOME/VANDACT.LOG.1",
              activity_log({
                  "12-03-2026 21:05:00  Q2BBB@Q8CCC.#OTH.ST.CTY FIND MOONBOUNCE ** OK **",
                  "12-03-2026 21:10:00  q3ccc@q8ccc.#oth.st.cty W PACKET *.EXE ** None found  **",
                  "garbage after a crash\x1b[2J",
                  "12-03-2026 21:30:00  Q4DDD W GAMES ** Invalid directory  **",
              }));
    // The last line has a date but no outcome, so it is no record: Q1AAA stays at four requests
    // and the hour from 22:00 at one. Q4DDD has no @ part and is counted under (this BBS).
    bbs.write("HOME/VANDACT.LOG",
              activity_log({
                  "12-04-2026 08:00:00  Q4DDD INFO ** File not found **",
                  "12-04-2026 08:01:00  Q4DDD HELP ** Not recognized **",
                  "12-04-2026 21:59:59  Q1AAA@Q9BBS.#RGN.ST.CTY FIND MOONBOUNCE ** OK **",
                  "12-04-2026 22:00:00  Q1AAA@Q9BBS.#RGN.ST.CTY W DOCS ** Substituted  **",
                  "12-04-2026 22:01:00  Q1AAA W DO",
              }));
  }

  RunResult report(const std::vector<std::string>& args = {}) {
    return bbs.run_program(report_exe(), args);
  }

  Installation bbs;
};

TEST_F(Report, TextReportOfAnInstallationsLogs) {
  RunResult result = report();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The logs hold 3 + 3 + 4 = 10 records, 2.5 a day over four days. The largest value gets a bar
  // of 50 marks, so three requests against four give 37.5, shown as 38. The day without requests
  // lies inside the period and keeps its row. Equal counts are ordered by name, which puts (this
  // BBS) before Q8CCC.
  EXPECT_EQ(result.out, R"(Vandrel activity from 2026-12-01 to 2026-12-04 (4 days)
Read 3 logs: 10 records, 2 lines that are no record

What went wrong
  Nothing recorded: no ERROR.LOG was read

Requests: 10 in all, 2.5 a day

Requests per day
  2026-12-01 Tue       3 ######################################
  2026-12-02 Wed       0
  2026-12-03 Thu       3 ######################################
  2026-12-04 Fri       4 ##################################################

By kind
  Catalogue                                          1  10.0%
  Listing                                            4  40.0%
  Search                                             3  30.0%
  Information                                        1  10.0%
  Not recognized                                     1  10.0%

By outcome
  OK                                                 5  50.0%
  File not found                                     1  10.0%
  Invalid directory                                  1  10.0%
  None found                                         1  10.0%
  Not recognized                                     1  10.0%
  Substituted                                        1  10.0%

Areas most listed
  DOCS                                               2
  PACKET                                             1

Areas asked for that do not exist
  GAMES                                              1

Search phrases most asked
  MOONBOUNCE                                         2
  PACKET RADIO                                       1

Search phrases that find nothing in today's index files
  MOONBOUNCE                                         2

Listings that found nothing (area and pattern)
  PACKET *.EXE                                       1

Configured areas              listings  none found  substituted
  DOCS                               2           0            1
  PACKET                             1           1            0

Busiest hours
  21:00-21:59       5 ##################################################
  08:00-08:59       2 ####################
  09:00-09:59       2 ####################
  22:00-22:59       1 ##########

Requesters most seen
  Q1AAA                                              4
  Q4DDD                                              3
  Q2BBB                                              2
  Q3CCC                                              1

Home BBSes most seen
  Q9BBS                                              4
  (this BBS)                                         3
  Q8CCC                                              3

Lines that are no record
  HOME/VANDACT.LOG.1:8: garbage after a crash.[2J
  HOME/VANDACT.LOG:12: 12-04-2026 22:01:00  Q1AAA W DO
)");
}

TEST_F(Report, JsonReportOfTheSameLogs) {
  RunResult result = report({"--json"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // The time differs from run to run, so only its form is matched. The check must come before the
  // comparison below, which strips the field and would not notice that it was missing.
  EXPECT_TRUE(std::regex_search(result.out, std::regex("^\\{\n  \"generated_at\": \"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\",\n")))
      << result.out;
  // The length of an odd line counts raw bytes: 21 of plain text and 4 of the escape sequence make
  // 25. The hours are indexed from 0, so the 5 at position 21 is the hour from 21:00. Three
  // searches were logged but only two different phrases, hence 2 asked.
  EXPECT_EQ(std::regex_replace(result.out, std::regex("\"generated_at\": \"[^\"]*\",\n  "), ""), R"json({
  "period": {"first": "2026-12-01", "last": "2026-12-04", "days": 4},
  "dates_asked": {"since": null, "until": null},
  "files": [
    {"path": "HOME/VANDACT.LOG.2.gz", "records": 3, "odd_lines": 0, "problem": null},
    {"path": "HOME/VANDACT.LOG.1", "records": 3, "odd_lines": 1, "problem": null},
    {"path": "HOME/VANDACT.LOG", "records": 4, "odd_lines": 1, "problem": null}
  ],
  "requests": 10,
  "odd_lines": 2,
  "texts_not_listed": 0,
  "what_went_wrong": {"error_log_read": false, "aborts": 0, "repairs": 0, "callbook_not_answering": 0, "requests_without_name": 0, "unreadable_records": 0,
    "aborts_by_number": [],
    "latest": [],
    "warnings": [],
    "implausible_dates": 0, "implausible_samples": []},
  "odd_line_samples": [
    {"file": "HOME/VANDACT.LOG.1", "line": 8, "length": 25, "text": "garbage after a crash\u001b[2J"},
    {"file": "HOME/VANDACT.LOG", "line": 12, "length": 31, "text": "12-04-2026 22:01:00  Q1AAA W DO"}
  ],
  "per_day": [
    {"date": "2026-12-01", "requests": 3, "catalogue": 1, "listing": 1, "search": 1, "information": 0, "not_recognized": 0},
    {"date": "2026-12-02", "requests": 0, "catalogue": 0, "listing": 0, "search": 0, "information": 0, "not_recognized": 0},
    {"date": "2026-12-03", "requests": 3, "catalogue": 0, "listing": 2, "search": 1, "information": 0, "not_recognized": 0},
    {"date": "2026-12-04", "requests": 4, "catalogue": 0, "listing": 1, "search": 1, "information": 1, "not_recognized": 1}
  ],
  "kinds": {"catalogue": 1, "listing": 4, "search": 3, "information": 1, "not_recognized": 1},
  "outcomes": [
    {"outcome": "OK", "count": 5},
    {"outcome": "File not found", "count": 1},
    {"outcome": "Invalid directory", "count": 1},
    {"outcome": "None found", "count": 1},
    {"outcome": "Not recognized", "count": 1},
    {"outcome": "Substituted", "count": 1}
  ],
  "hours": [0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 0],
  "areas_listed": [
    {"area": "DOCS", "count": 2},
    {"area": "PACKET", "count": 1}
  ],
  "unknown_areas": [
    {"area": "GAMES", "count": 1}
  ],
  "search_phrases": [
    {"phrase": "MOONBOUNCE", "count": 2},
    {"phrase": "PACKET RADIO", "count": 1}
  ],
  "phrases_finding_nothing": [
    {"phrase": "MOONBOUNCE", "count": 2}
  ],
  "phrases_searched": {"asked": 2, "searched": 2},
  "listings_finding_nothing": [
    {"listing": "PACKET *.EXE", "count": 1}
  ],
  "areas": [
    {"area": "DOCS", "description": "Manuals", "listings": 2, "none_found": 0, "substituted": 1},
    {"area": "PACKET", "description": "Packet", "listings": 1, "none_found": 1, "substituted": 0}
  ],
  "requesters": [
    {"call": "Q1AAA", "count": 4},
    {"call": "Q4DDD", "count": 3},
    {"call": "Q2BBB", "count": 2},
    {"call": "Q3CCC", "count": 1}
  ],
  "home_bbses": [
    {"bbs": "Q9BBS", "count": 4},
    {"bbs": "(this BBS)", "count": 3},
    {"bbs": "Q8CCC", "count": 3}
  ]
}
)json");
}

// The dates asked for pick records of whole days; lines that are no record
// carry no date and are shown whatever the dates.
TEST_F(Report, DatesAskedForPickWholeDays) {
  // Both date forms are accepted, month first as in the log and year first. The limit of one entry
  // cuts the lists of requesters and home BBSes, where Q2BBB wins a three-way tie by name, but not
  // the tables by kind and by outcome.
  RunResult result = report({"--since", "12-03-2026", "--until", "2026-12-03", "--top", "1"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, R"(Vandrel activity from 2026-12-03 to 2026-12-03 (1 day)
Dates asked for: 2026-12-03 to 2026-12-03
Read 3 logs: 3 records, 2 lines that are no record

What went wrong
  Nothing recorded: no ERROR.LOG was read

Requests: 3 in all, 3.0 a day

Requests per day
  2026-12-03 Thu       3 ##################################################

By kind
  Catalogue                                          0   0.0%
  Listing                                            2  66.7%
  Search                                             1  33.3%
  Information                                        0   0.0%
  Not recognized                                     0   0.0%

By outcome
  Invalid directory                                  1  33.3%
  None found                                         1  33.3%
  OK                                                 1  33.3%

Areas most listed
  PACKET                                             1

Areas asked for that do not exist
  GAMES                                              1

Search phrases most asked
  MOONBOUNCE                                         1

Search phrases that find nothing in today's index files
  MOONBOUNCE                                         1

Listings that found nothing (area and pattern)
  PACKET *.EXE                                       1

Configured areas              listings  none found  substituted
  DOCS                               0           0            0  never asked
  PACKET                             1           1            0

Busiest hours
  21:00-21:59       3 ##################################################

Requesters most seen
  Q2BBB                                              1

Home BBSes most seen
  Q8CCC                                              2

Lines that are no record
  HOME/VANDACT.LOG.1:8: garbage after a crash.[2J
  HOME/VANDACT.LOG:12: 12-04-2026 22:01:00  Q1AAA W DO
)");
  // The period runs from the first to the last record kept, not between the dates asked for: with
  // an end of 12-02 it stops at 12-01, the last day that has a record. A filter that leaves no
  // record still ends with status 0.
  struct Case {
    std::vector<std::string> args;
    const char* period;
  } cases[] = {
      {{"--since", "2026-12-04"}, "\"period\": {\"first\": \"2026-12-04\", \"last\": \"2026-12-04\", \"days\": 1}"},
      {{"--until", "2026-12-02"}, "\"period\": {\"first\": \"2026-12-01\", \"last\": \"2026-12-01\", \"days\": 1}"},
      {{"--since", "2027-01-01"}, "\"period\": {\"first\": null, \"last\": null, \"days\": 0}"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    RunResult json = report(args);
    EXPECT_EQ(json.exit_status, 0) << json.err;
    EXPECT_NE(json.out.find(c.period), std::string::npos) << c.args[1] << "\n" << json.out;
  }
}

// A record dated 1980 (a DOS clock after a flat battery) or after today
// cannot be right: it is counted and named, and kept out of the days. One
// of a year that may be right but lies decades before the others does not
// fill those decades with empty days.
TEST_F(Report, DatesThatCannotBeRightAreKeptOutOfTheDays) {
  bbs.write("stray.log", activity_log({"01-01-1980 00:00:05  Q1AAA W ** OK **",
                                       "06-01-1995 08:00:00  Q1AAA W ** OK **",
                                       "12-04-2026 08:00:00  Q1AAA W ** OK **",
                                       "01-01-2099 08:00:00  Q1AAA W ** OK **"}));
  RunResult result = report({"stray.log"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // Both ends count as days: the two dates are 11509 days apart, which makes 11510. The two
  // records left out of the days stay in the total of 4. Over so long a period only days with
  // requests are printed, while the four-day report also prints its empty day.
  EXPECT_TRUE(result.out.starts_with(
      "Vandrel activity from 1995-06-01 to 2026-12-04 (11510 days)\n"
      "Read 1 log: 4 records, 0 lines that are no record\n\n"
      "What went wrong\n"
      "  2 records dated before 1990 or after today, left out of the days:\n"
      "    stray.log:4: 1980-01-01\n"
      "    stray.log:10: 2099-01-01\n\n"
      "Requests: 4 in all, 0.0 a day\n\n"
      "Requests per day\n"
      "  1995-06-01 Thu       1 ##################################################\n"
      "  2026-12-04 Fri       1 ##################################################\n\n"))
      << result.out;

  bbs.write("stray.log", activity_log({"01-01-1980 00:00:05  Q1AAA W ** OK **",
                                       "12-04-2026 08:00:00  Q1AAA W ** OK **"}));
  RunResult json = report({"--json", "stray.log"});
  for (const char* expected : {
           "\"period\": {\"first\": \"2026-12-04\", \"last\": \"2026-12-04\", \"days\": 1}",
           "\"implausible_dates\": 1, \"implausible_samples\": [{\"file\": \"stray.log\", "
           "\"line\": 4, \"date\": \"1980-01-01\"}]",
           "\"requests\": 2,",
       })
    EXPECT_NE(json.out.find(expected), std::string::npos) << expected << "\n" << json.out;
  RunResult page = report({"--html", "page.html", "stray.log"});
  EXPECT_EQ(page.exit_status, 0) << page.err;
  std::string html = bbs.read("page.html");
  EXPECT_NE(html.find("2026-12-04 to 2026-12-04 (1 day)"), std::string::npos);
  // The average takes only records with a usable date: one record over one day is 1.0, although
  // the total is 2. With the 1980 record counted in, it would be 2.0.
  EXPECT_NE(html.find("<b>1.0</b>a day"), std::string::npos);
  EXPECT_LT(html.find("What went wrong"), html.find("Requests per day"));
  // The space after the date matters. A bar's title is the date, a space and the kind, so this
  // search hits bars and still lets the page name the date in its list of records left out.
  EXPECT_EQ(html.find("1980-01-01 "), std::string::npos);  // in no chart
}

// Logs named on the command line are read as given, in any folder; without
// a setup file beside them the phrases are not searched for.
TEST_F(Report, NamedLogsNeedNoInstallation) {
  bbs.write("elsewhere/old.log.gz", bbs.read("HOME/VANDACT.LOG.2.gz"));
  bbs.write("VANDCONF.CFG", "");  // a setup file that cannot be loaded is passed over
  RunResult result = report({"--json", "--top", "1", "elsewhere/old.log.gz"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find("\"files\": [\n    {\"path\": \"elsewhere/old.log.gz\", \"records\": 3, "
                            "\"odd_lines\": 0, \"problem\": null}\n  ],"),
            std::string::npos)
      << result.out;
  // Here null means that no search was made; an empty list would claim that every phrase was
  // found.
  EXPECT_NE(result.out.find("\"phrases_finding_nothing\": null,\n  \"phrases_searched\": null,"),
            std::string::npos);

  RunResult text = report({"elsewhere/old.log.gz"});
  EXPECT_NE(text.out.find("Search phrases that find nothing\n"
                          "  (not checked: start vandrel-report in the installation's folder)\n"),
            std::string::npos)
      << text.out;
}

TEST_F(Report, FailuresAreReportedWithTheirStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {"a usage mistake", {"--top", "none"}, 2, "vandrel-report: --top: not a number: none\nusage:"},
      {"a log that is missing", {"HOME/VANDACT.LOG", "HOME/NONE.LOG"}, 1,
       "vandrel-report: HOME/NONE.LOG: file not found\n"},
      {"a folder named as a log", {"HOME"}, 1, "vandrel-report: HOME: a folder, not a log\n"},
  };
  for (const Case& c : cases) {
    RunResult result = report(c.args);
    EXPECT_EQ(result.exit_status, c.status) << c.name;
    EXPECT_TRUE(result.err.starts_with(c.err)) << c.name << ": " << result.err;
  }
  // What could be read is still reported.
  RunResult partial = report({"HOME/VANDACT.LOG", "HOME/NONE.LOG"});
  // The missing log is counted among the 2 and named below the total, so a reader sees that the
  // report has a gap. All four records come from the other log.
  EXPECT_TRUE(partial.out.starts_with("Vandrel activity from 2026-12-04 to 2026-12-04 (1 day)\n"
                                      "Read 2 logs: 4 records, 1 line that is no record\n"
                                      "  HOME/NONE.LOG: file not found\n"))
      << partial.out;

  // A compressed log cut short counts what it held before the cut.
  std::string whole = bbs.read("HOME/VANDACT.LOG.2.gz");
  bbs.write("HOME/VANDACT.LOG.2.gz", whole.substr(0, whole.size() - 12));
  RunResult cut = report({"--json"});
  EXPECT_EQ(cut.exit_status, 1);
  EXPECT_NE(cut.err.find("HOME/VANDACT.LOG.2.gz: compressed data end early: the file is cut short after line 7\n"), std::string::npos) << cut.err;

  // Two states that need different messages: without a setup file the program does not know of an
  // installation, and with one it does but finds no log, since vandrel has not run here.
  Installation empty;
  RunResult none = empty.run_program(report_exe());
  EXPECT_EQ(none.exit_status, 1);
  EXPECT_EQ(none.err, "vandrel-report: no log named, and no VANDCONF.CFG in this folder\n");
  empty.write_setup(SetupFile{});
  none = empty.run_program(report_exe());
  EXPECT_EQ(none.exit_status, 1);
  EXPECT_EQ(none.err, "vandrel-report: the installation has no activity log yet\n");
}

// A phrase finds nothing in the report exactly when vandrel's own search
// for it finds nothing: both run over the same index files, one of them
// larger than the report's reading chunk with a phrase across the chunk's
// end, one without a line end after its last line.
TEST(ReportOfUnfoundPhrases, AgreesWithVandrelsSearch) {
  Installation bbs;
  SetupFile setup;
  // GONE gets no index file, so both programs have to pass over it and go on to PACKET, where the
  // lines for net/rom node and lastline are.
  setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals", "~ GONE ~ areas/gone/ ~ No index",
                           "~ PACKET ~ areas/packet/ ~ Packet"};
  bbs.write_setup(setup);
  std::string big;
  while (big.size() < (1u << 20) - 8) big += "FILLER.TXT  nothing to see here\r\n";
  // Filler lines are 33 bytes long and overshoot the mark, so the text is cut to exactly 8 bytes
  // short of 1 MiB. After the line end, the word boundary starts 4 bytes before the mark: its
  // first four letters lie in front of it, the rest of the phrase behind.
  big.resize((1u << 20) - 8);
  big += "\r\nA boundary phrase\r\nGUIDE.TXT  Packet radio guide\r\n";
  bbs.write("areas/docs/INDEX", big);
  // A reader that handles a line only when it meets the line end would miss LASTLINE.ZIP. The DOCS
  // index ends with the word guide and this one starts with NETROM, so guide netrom could match
  // only if the two files were read as one text.
  bbs.write("areas/packet/INDEX", "NETROM.ZIP  NET/ROM node\r\n\r\nLASTLINE.ZIP");
  const std::vector<std::string> phrases = {
      "packet radio", "boundary phrase", "lastline", "net/rom node", "guide netrom",
      "moonbounce",   "radio  guide",    "zz",       ""};
  std::string requests;
  for (const std::string& phrase : phrases) requests += request("Q1AAA", "find " + phrase);
  bbs.write("REQDIR.IN", requests);
  // This one run supplies both sides of the comparison: the replies, and the log that the report
  // reads afterwards.
  RunResult run = bbs.run();
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::string replies = bbs.read("REQDIR.OUT");
  // The nine phrases fit under a limit of 20, so a phrase missing from the list was found and not
  // merely cut off.
  RunResult result = bbs.run_program(report_exe(), {"--json", "--top", "20"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  size_t list = result.out.find("\"phrases_finding_nothing\": [");
  // The first closing bracket ends the list because no phrase contains one. The assertion on the
  // start has to stay ahead of the substr call, which throws when given npos.
  size_t list_end = result.out.find("]", list);
  ASSERT_NE(list, std::string::npos) << result.out;
  std::string unfound = result.out.substr(list, list_end - list);
  int nothing = 0;
  for (const std::string& phrase : phrases) {
    std::string upper = phrase;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Both programs show a phrase in capitals with each run of spaces made one, so the phrase with
    // two spaces is looked up as RADIO GUIDE.
    std::string words = std::regex_replace(upper, std::regex(" +"), " ");
    bool vandrel_found_nothing =
        replies.find("found nothing matching your search criteria of " + words + "\r\n") !=
        std::string::npos;
    bool report_says_nothing =
        unfound.find("{\"phrase\": \"" + words + "\", \"count\": 1}") != std::string::npos;
    EXPECT_EQ(report_says_nothing, vandrel_found_nothing) << "'" << phrase << "'";
    nothing += vandrel_found_nothing;
  }
  // The flags would also agree if neither text were ever found. The count proves that three
  // phrases really came out as finding nothing.
  EXPECT_EQ(nothing, 3);  // GUIDE NETROM, MOONBOUNCE, ZZ
}

// Logged texts are the requesters' own: in the text report they fit 80
// columns and steer no terminal, in JSON they are valid strings, in the page
// they are text, never markup.
TEST(ReportOfHostileTexts, TextsFromRequestsAreShownSafely) {
  Installation bbs;
  const std::string long_phrase = "FIND " + std::string(150, 'X') + "\x1b]0;owned\x07";
  const std::string markup = "FIND <SCRIPT>ALERT(1)</SCRIPT> & \"Q\"";
  const std::string high = "FIND CAF\xc9 \xff";
  const std::string address = "Q1AAA@" + std::string(120, 'B') + ".#RGN";
  // The last text starts with an escape byte and has no date, so it gets no rule and is a line
  // that is no record. At over 300 bytes it also tests how such lines are shortened.
  bbs.write("HOME/VANDACT.LOG",
            activity_log({"12-04-2026 08:00:00  " + address + " " + long_phrase + " ** OK **",
                          "12-04-2026 08:00:01  Q2BBB " + markup + " ** OK **",
                          "12-04-2026 08:00:02  Q3CCC " + high + " ** OK **",
                          "\x1b[31m" + std::string(300, 'z')}));
  RunResult text = bbs.run_program(report_exe(), {"HOME/VANDACT.LOG"});
  EXPECT_EQ(text.exit_status, 0) << text.err;
  size_t start = 0;
  while (start < text.out.size()) {
    size_t end = text.out.find('\n', start);
    std::string line = text.out.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    // Plain char may be signed, and byte 0xC9 would then be -55 and fall below 32. Cast to
    // unsigned it is 201 and passes, so only control characters and DEL are refused.
    for (char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == 127) << line;
    start = end + 1;
  }
  // A phrase too long for its column is cut to 41 characters and three dots, 44 in all, which
  // leaves the count in its place.
  EXPECT_NE(text.out.find("  " + std::string(41, 'X') + "...       1\n"), std::string::npos) << text.out;

  RunResult json = bbs.run_program(report_exe(), {"--json", "HOME/VANDACT.LOG"});
  for (const char* expected : {
           "{\"phrase\": \"<SCRIPT>ALERT(1)</SCRIPT> & \\\"Q\\\"\", \"count\": 1}",
           "{\"phrase\": \"CAF\\u00c9 \\u00ff\", \"count\": 1}",
           "\\u001b]0;OWNED\\u0007\", \"count\": 1}",
       }) {
    EXPECT_NE(json.out.find(expected), std::string::npos) << expected << "\n" << json.out;
  }

  RunResult page = bbs.run_program(report_exe(), {"--html", "page.html", "HOME/VANDACT.LOG"});
  EXPECT_EQ(page.exit_status, 0) << page.err;
  EXPECT_EQ(page.out, "");
  std::string html = bbs.read("page.html");
  // Tag names in HTML ignore letter case, so the spelling from the request and the lower-case one
  // are both looked for.
  EXPECT_EQ(html.find("<SCRIPT"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt; &amp; &quot;Q&quot;"), std::string::npos);
  EXPECT_NE(html.find("CAF\xc9 \xff"), std::string::npos);  // bytes as they are, ISO-8859-1
  EXPECT_EQ(html.find('\x1b'), std::string::npos);
  // The policy tells a browser to load nothing and run no script, with inline styles as the only
  // exception. It still holds if a text should get past the escaping.
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "style-src 'unsafe-inline'\">"),
            std::string::npos);
  // The colon in the first entry keeps the search from hitting the http-equiv attribute, which the
  // page does contain.
  for (const char* outside : {"http:", "https:", "src=", "href=", "url(", "@import"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
}

// The page's charts: one bar per day and kind with requests, per outcome, per
// hour, and per entry of each list.
TEST_F(Report, PageChartsHoldABarPerFigure) {
  RunResult result = report({"--html", "out/page.html"});
  EXPECT_EQ(result.exit_status, 1);  // no folder out/: the page cannot be written
  EXPECT_NE(result.err.find("out/page.html"), std::string::npos) << result.err;
  result = report({"--html", "page.html"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::string html = bbs.read("page.html");
  // Counts the bars between a chart's opening tag and its end tag. A chart that is not on the page
  // gives -1, so it cannot be mistaken for one that is there with no bars.
  auto bars = [&html](const std::string& id) {
    size_t start = html.find("<svg id=\"" + id + "\"");
    if (start == std::string::npos) return -1;
    size_t end = html.find("</svg>", start);
    int count = 0;
    // The loop ends at the first bar past this chart's end tag, and also when no bar is left,
    // because npos is the largest value and never below end.
    for (size_t at = html.find("class=\"bar\"", start); at < end;
         at = html.find("class=\"bar\"", at + 1))
      ++count;
    return count;
  };
  struct Case {
    const char* chart;
    int bars;
  } cases[] = {
      {"per-day", 9},  // 12-01: 3 kinds, 12-02: none, 12-03: 2, 12-04: 4
      {"kinds", 5}, {"outcomes", 6}, {"hours", 24}, {"areas", 2}, {"unknown-areas", 1},
      {"phrases", 2}, {"unfound-phrases", 1}, {"listings-none", 1}, {"requesters", 4},
      {"home-bbses", 3},
  };
  // The hours chart has all 24 bars although the logs fill only four hours, while the per-day
  // chart leaves out a kind without requests.
  for (const Case& c : cases) EXPECT_EQ(bars(c.chart), c.bars) << c.chart;
  EXPECT_NE(html.find("<title>2026-12-04 Not recognized: 1</title>"), std::string::npos);
}

// The log that vandrel itself writes for requests of every outcome it can
// give here, with its dates and times set to fixed ones.
TEST(ReportOfVandrelsLog, CountsWhatVandrelLogged) {
  Installation bbs;
  SetupFile setup;
  setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals"};
  bbs.write_setup(setup);
  bbs.write("areas/docs/INDEX", crlf({"GUIDE.TXT  Packet radio guide"}));
  bbs.write("areas/docs/GUIDE.TXT", "guide\r\n");
  // An empty third argument gives a message without a home BBS, counted as (this BBS); leaving it
  // out gives Q9BBS. INDEX with a phrase is a search like FIND, which makes two searches. INFO is
  // logged as File not found, as the test writes no text for it.
  bbs.write("REQDIR.IN", request("Q1AAA", "w") + request("Q1AAA", "w docs") +
                             request("Q2BBB", "w docs *.exe", "Q8CCC.#OTH") +
                             request("Q2BBB", "w games", "Q8CCC.#OTH") +
                             request("Q3CCC", "find packet radio", "") +
                             request("Q3CCC", "index moonbounce", "") +
                             request("Q3CCC", "info", "") + request("Q4DDD", "help me"));
  RunResult run = bbs.run();
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // The pattern ends in two spaces, so it changes the stamps in front of records. The stamp in the
  // log's header ends its line and stays as written.
  std::string log = std::regex_replace(bbs.read("HOME/VANDACT.LOG"),
                                       std::regex("\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d  "),
                                       "11-30-2026 18:30:00  ");
  bbs.write("HOME/VANDACT.LOG", log);
  RunResult result = bbs.run_program(report_exe(), {"--json"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string out = result.out;
  // Four requests are OK: the catalogue, the DOCS listing and both searches. Vandrel logs a search
  // as OK even when it finds nothing, so the outcome alone does not show that MOONBOUNCE failed;
  // the report has to search the index files itself.
  for (const char* expected : {
           "\"requests\": 8,\n  \"odd_lines\": 0,",
           "\"kinds\": {\"catalogue\": 1, \"listing\": 3, \"search\": 2, \"information\": 1, "
           "\"not_recognized\": 1},",
           "\"outcomes\": [\n    {\"outcome\": \"OK\", \"count\": 4},\n"
           "    {\"outcome\": \"File not found\", \"count\": 1},\n"
           "    {\"outcome\": \"Invalid directory\", \"count\": 1},\n"
           "    {\"outcome\": \"None found\", \"count\": 1},\n"
           "    {\"outcome\": \"Not recognized\", \"count\": 1}\n  ],",
           "\"phrases_finding_nothing\": [\n    {\"phrase\": \"MOONBOUNCE\", \"count\": 1}\n  ],",
           "\"listings_finding_nothing\": [\n    {\"listing\": \"DOCS *.EXE\", \"count\": 1}\n  ],",
           "\"requesters\": [\n    {\"call\": \"Q3CCC\", \"count\": 3},\n"
           "    {\"call\": \"Q1AAA\", \"count\": 2},\n    {\"call\": \"Q2BBB\", \"count\": 2},\n"
           "    {\"call\": \"Q4DDD\", \"count\": 1}\n  ],",
           "\"home_bbses\": [\n    {\"bbs\": \"(this BBS)\", \"count\": 3},\n"
           "    {\"bbs\": \"Q9BBS\", \"count\": 3},\n    {\"bbs\": \"Q8CCC\", \"count\": 2}\n  ]",
       }) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
}

}  // namespace
}  // namespace vandrel::testing
