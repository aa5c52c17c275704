// ERROR.LOG read back by vandrel-report: the error number of every message
// the run-wide handler writes, and records cut short or of no known kind.

#include <gtest/gtest.h>

#include "platform/error.h"
#include "report/count_table.h"
#include "report/error_records.h"
#include "run/error_log.h"

namespace vandrel::report {
namespace {

// The report tells the number from the message that vandrel chose for it:
// for every number vandrel raises, and a message of no known form.
TEST(ReportErrorRecords, TheNumberOfEveryMessage) {
  for (int number : {5, 6, 7, 9, 14, 52, 53, 54, 55, 57, 58, 61, 62, 64, 67, 68, 70, 71, 72, 75,
                     76, 300}) {
    EXPECT_EQ(abort_number(error_message_for(number, "SIGTERM")), number) << number;
  }
  EXPECT_EQ(abort_number("Something else went wrong"), 0);
  EXPECT_EQ(abort_number("Check ERROR.DOC or, Contact Tamsk with this number > x"), 0);
}

TEST(ReportErrorRecords, RecordsCutShortOrOfNoKnownKind) {
  const std::string rule(66, '-');
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    uint64_t aborts, repairs, notices, unreadable;
  } cases[] = {
      {"a record cut after its first line", {"*** Vandrel *** Repair of a reply file )"}, 0, 1, 0, 0},
      {"a record cut by the next one",
       {"*** Vandrel *** Callbook not answering )", "Requests without a name > 3",
        "*** Vandrel *** Execution error )", "Type of error > Out of memory error ! try", rule},
       1, 0, 1, 0},
      {"a record of a later version, then a known one",
       {"*** Vandrel *** Later kind )", "*** Vandrel *** Execution error )", rule}, 1, 0, 0, 1},
      {"stray lines between records", {"garbage", rule, "", "more", "more"}, 0, 0, 0, 2},
      {"rules and blank lines only", {rule, "", rule}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ErrorFigures figures;
    ErrorLogReader reader(figures, INT64_MIN, INT64_MAX);
    for (const std::string& line : c.lines) reader.line(line);
    reader.end();
    EXPECT_EQ(figures.aborts, c.aborts) << c.name;
    EXPECT_EQ(figures.repairs, c.repairs) << c.name;
    EXPECT_EQ(figures.notices, c.notices) << c.name;
    EXPECT_EQ(figures.unreadable, c.unreadable) << c.name;
  }
}

// A table keeps a bounded number of different texts; the counts of the
// others are noted, and the texts it kept go on counting.
TEST(ReportCountTable, KeepsABoundedNumberOfTexts) {
  CountTable table;
  for (size_t i = 0; i < kMaxKeys + 10; ++i) table.add("KEY" + std::to_string(i));
  table.add("KEY0");
  table.add(std::string(500, 'L'));
  EXPECT_EQ(table.distinct(), kMaxKeys);
  EXPECT_EQ(table.not_kept(), 11u);
  EXPECT_EQ(table.count("KEY0"), 2u);
  EXPECT_EQ(table.top(1).front(), Counted("KEY0", 2));
}

}  // namespace
}  // namespace vandrel::report
