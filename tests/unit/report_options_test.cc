// The command line of vandrel-report: dates in both forms, the top count,
// the output forms, and the mistakes it refuses with a usage message.

#include <gtest/gtest.h>

#include "report/calendar.h"
#include "report/report_options.h"

namespace vandrel::report {
namespace {

// Each text goes through parse_date and back out through iso_date, so both forms must come out as
// year-month-day; nullopt marks a text that must be refused. The day is checked against its month
// and year: 2028-02-29 passes, 02-29-2027 does not.
TEST(ReportOptions, DatesInBothForms) {
  struct Case {
    const char* text;
    std::optional<std::string> date;
  } cases[] = {
      {"2026-12-24", "2026-12-24"}, {"12-24-2026", "2026-12-24"}, {"2028-02-29", "2028-02-29"},
      {"02-29-2027", std::nullopt}, {"2026-13-01", std::nullopt}, {"2026-12-32", std::nullopt},
      {"2026-1-1", std::nullopt},   {"yesterday", std::nullopt},  {"", std::nullopt},
      {"1970-01-01", "1970-01-01"}, {"1969-12-31", "1969-12-31"},
  };
  for (const Case& c : cases) {
    std::optional<int64_t> day = parse_date(c.text);
    // Once both sides agree on holding a value, a parsed day guarantees that c.date can be
    // dereferenced below.
    ASSERT_EQ(day.has_value(), c.date.has_value()) << c.text;
    if (day) {
      EXPECT_EQ(iso_date(*day), *c.date) << c.text;
    }
  }
  // Day numbers count from 1970-01-01 as day 0.
  EXPECT_EQ(day_number(1970, 1, 1), 0);
  EXPECT_EQ(weekday(day_number(2026, 12, 24)), "Thu");
}

TEST(ReportOptions, ReadsEveryOption) {
  // A value may follow its option as the next argument or after an equals sign. The bare "--" ends
  // the options, so "--odd-name" is kept as a file name.
  ReportOptions o = read_options({"--since", "2026-12-01", "--until=12-31-2026", "--top", "3",
                                  "--json", "A.LOG", "--", "--odd-name"});
  EXPECT_EQ(iso_date(*o.since), "2026-12-01");
  EXPECT_EQ(iso_date(*o.until), "2026-12-31");
  EXPECT_EQ(o.top, 3u);
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.files, (std::vector<std::string>{"A.LOG", "--odd-name"}));
  EXPECT_EQ(read_options({"--html", "page.html"}).html, "page.html");
  EXPECT_TRUE(read_options({}).files.empty());
  // A lone "-" counts as a file, not as an unknown option.
  ReportOptions more = read_options({"--setup=/srv/bbs/VANDCONF.CFG", "--no-calls", "--output",
                                     "report.txt", "-"});
  EXPECT_EQ(more.setup, "/srv/bbs/VANDCONF.CFG");
  EXPECT_TRUE(more.no_calls);
  EXPECT_EQ(more.output, "report.txt");
  EXPECT_EQ(more.files, (std::vector<std::string>{"-"}));
}

TEST(ReportOptions, RefusesMistakes) {
  // "--json" and "--output" are each refused beside "--html", and a since date may not lie after
  // the until date.
  const std::vector<std::vector<std::string>> cases = {
      {"--since"},          {"--since", "tomorrow"}, {"--top", "0"},       {"--top", "x"},
      {"--json", "--html", "p.html"}, {"--html="},  {"--colour"},          {"-x"},
      {"--since", "2026-12-02", "--until", "2026-12-01"},
      {"--output", "a", "--html", "b"}, {"--setup"}, {"--output="}, {"--no-calls=yes"},
  };
  for (const auto& args : cases) {
    EXPECT_THROW(read_options(args), UsageError) << args[0];
  }
}

}  // namespace
}  // namespace vandrel::report
