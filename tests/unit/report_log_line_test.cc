// Lines of VANDACT.LOG read back by vandrel-report: every form vandrel
// writes a record in, the header and rule lines, and lines that are no
// record and must be counted without stopping the report.

#include <gtest/gtest.h>

#include "report/log_record.h"
#include "report/request_kind.h"

namespace vandrel::report {
namespace {

// One blank ends the address and one blank belongs to the marker on either side; further blanks
// stay in the fields. Three blanks before W and two after it therefore give the subject "  W ",
// and "None found  **" gives an outcome with one blank at its end.
TEST(ReportLogLine, RecordsAsVandrelWritesThem) {
  struct Case {
    const char* line;
    const char* address;
    const char* subject;
    const char* outcome;
  } cases[] = {
      {"12-24-2026 21:07:45  Q1AAA@Q9BBS.#RGN.ST.CTY W GENERAL *.ZIP ** OK **",
       "Q1AAA@Q9BBS.#RGN.ST.CTY", "W GENERAL *.ZIP", "OK"},
      {"01-02-2027 00:00:00  Q1AAA W ** OK **", "Q1AAA", "W", "OK"},
      // An empty subject: the blank after the address, then the marker.
      {"01-02-2027 00:00:00  Q1AAA  ** OK **", "Q1AAA", "", "OK"},
      {"01-02-2027 00:00:00  Q1AAA   W  ** OK **", "Q1AAA", "  W ", "OK"},
      {"01-02-2027 23:59:59  Q1AAA W XYZ ** Invalid directory  **", "Q1AAA", "W XYZ",
       "Invalid directory "},
      {"01-02-2027 10:00:00  Q1AAA W DOCS *.EXE ** None found  **", "Q1AAA", "W DOCS *.EXE",
       "None found "},
      {"01-02-2027 10:00:00  Q1AAA W DOCS ** Substituted  **", "Q1AAA", "W DOCS", "Substituted "},
      {"01-02-2027 10:00:00  Q1AAA INFO ** File not found **", "Q1AAA", "INFO", "File not found"},
      {"01-02-2027 10:00:00  Q1AAA HELP ME ** Not recognized **", "Q1AAA", "HELP ME",
       "Not recognized"},
      // The subject may hold the marker itself; the outcome is the last one.
      {"02-29-2028 10:00:00  Q1AAA FIND ** OK ** ** OK **", "Q1AAA", "FIND ** OK **", "OK"},
      {"01-02-2027 10:00:00  Q1AAA W ** ** None found  **", "Q1AAA", "W **", "None found "},
      // A word of another version is taken as it stands.
      {"01-02-2027 10:00:00  Q1AAA W ** Later word **", "Q1AAA", "W", "Later word"},
  };
  for (const Case& c : cases) {
    LogRecord record;
    // An assertion that ends the test, because the fields mean nothing when the line was not taken
    // as a record.
    ASSERT_EQ(read_log_line(c.line, record), LineKind::kRecord) << c.line;
    EXPECT_EQ(record.return_address, c.address) << c.line;
    EXPECT_EQ(record.subject, c.subject) << c.line;
    EXPECT_EQ(record.outcome, c.outcome) << c.line;
  }
  // Day 24 could not be a month, so these values also prove that the month is read first.
  LogRecord record;
  read_log_line("12-24-2026 21:07:45  Q1AAA W ** OK **", record);
  EXPECT_EQ(record.year, 2026);
  EXPECT_EQ(record.month, 12);
  EXPECT_EQ(record.day, 24);
  EXPECT_EQ(record.hour, 21);
}

// Lines that belong to the log's own header are kFrame, and so is an empty line. Most kOdd rows
// are a good record with one thing spoiled: a missing blank, a date or hour out of range, a cut
// end. February 29 is refused for 2027, while the test above accepts it for 2028.
TEST(ReportLogLine, HeaderRuleAndOddLines) {
  struct Case {
    const char* name;
    // A std::string and not a char pointer, because the last row holds a NUL byte at which a C
    // string would end. Its length of 11 is the ten characters of the date plus that byte.
    std::string line;
    LineKind kind;
  } cases[] = {
      {"header", "SP Q5ZZZ < REQDIR", LineKind::kFrame},
      {"header subject", "VANDACT log >12-24-2026 21:07:45", LineKind::kFrame},
      {"empty line", "", LineKind::kFrame},
      {"rule", std::string(66, '-'), LineKind::kFrame},
      {"shorter rule", std::string(65, '-'), LineKind::kOdd},
      {"free text", "hello", LineKind::kOdd},
      {"torn record", "12-24-2026 21:07:45  Q1AAA W GENE", LineKind::kOdd},
      {"no outcome end", "12-24-2026 21:07:45  Q1AAA W ** OK", LineKind::kOdd},
      {"one blank after the time", "12-24-2026 21:07:45 Q1AAA W ** OK **", LineKind::kOdd},
      {"no address", "12-24-2026 21:07:45   W ** OK **", LineKind::kOdd},
      {"month 13", "13-24-2026 21:07:45  Q1AAA W ** OK **", LineKind::kOdd},
      {"February 29 of a common year", "02-29-2027 21:07:45  Q1AAA W ** OK **", LineKind::kOdd},
      {"hour 24", "12-24-2026 24:07:45  Q1AAA W ** OK **", LineKind::kOdd},
      {"letters in the date", "12-2x-2026 21:07:45  Q1AAA W ** OK **", LineKind::kOdd},
      {"NUL bytes", std::string("12-24-2026\0", 11), LineKind::kOdd},
  };
  for (const Case& c : cases) {
    LogRecord record;
    EXPECT_EQ(read_log_line(c.line, record), c.kind) << c.name;
  }
}

TEST(ReportRequestKind, SubjectsAreToldAsTheRunLoopDispatchesThem) {
  struct Case {
    const char* subject;
    RequestKind kind;
    const char* area;
    const char* pattern;
    // Words two to five joined by single blanks; a sixth word is dropped, so A B C D E gives A B C
    // D.
    const char* phrase;
  } cases[] = {
      {"", RequestKind::kCatalogue, "", "", ""},
      {"   ", RequestKind::kCatalogue, "", "", ""},
      {"W", RequestKind::kCatalogue, "", "", ""},
      {"WHAT", RequestKind::kCatalogue, "", "", ""},
      {"W DOCS", RequestKind::kListing, "DOCS", "", ""},
      {"  W   PACKET  *.ZIP ", RequestKind::kListing, "PACKET", "*.ZIP", ""},
      {"W PACKET UPL", RequestKind::kListing, "PACKET", "UPL", ""},
      {"FIND PACKET RADIO", RequestKind::kSearch, "", "", "PACKET RADIO"},
      {"INDEX A B C D E", RequestKind::kSearch, "", "", "A B C D"},
      {"FIND", RequestKind::kSearch, "", "", ""},
      {"FINDER X", RequestKind::kNotRecognized, "", "", ""},
      {"INDEXES", RequestKind::kInformation, "", "", ""},
      {"I", RequestKind::kInformation, "", "", ""},
      {"INFO", RequestKind::kInformation, "", "", ""},
      {"HELP", RequestKind::kNotRecognized, "", "", ""},
      {"/EX", RequestKind::kNotRecognized, "", "", ""},
  };
  // One object serves all rows on purpose: tell_request has to clear what the row before left
  // behind. FIND alone, coming after INDEX A B C D E, must give an empty phrase.
  Request request;
  for (const Case& c : cases) {
    tell_request(c.subject, request);
    EXPECT_EQ(request.kind, c.kind) << c.subject;
    EXPECT_EQ(request.area, c.area) << c.subject;
    EXPECT_EQ(request.pattern, c.pattern) << c.subject;
    EXPECT_EQ(request.phrase, c.phrase) << c.subject;
  }
}

}  // namespace
}  // namespace vandrel::report
