// The CSV reader of callbookd's import, on inline text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "callbookd/csv_reader.h"
#include "platform/error.h"

namespace vandrel::callbook {
namespace {

using Records = std::vector<std::vector<std::string>>;

// broken() is not looked at here, so this helper suits well-formed text; a broken record would be
// added like a good one.
Records read_all(const std::string& text) {
  std::istringstream in(text);
  CsvReader reader(in, "test.csv");
  Records records;
  std::vector<std::string> fields;
  while (reader.next(fields)) records.push_back(fields);
  return records;
}

TEST(CsvReader, ReadsRecordsAsRfc4180QuotesThem) {
  struct Case {
    const char* what;
    std::string text;
    Records records;
  };
  // An empty line is not skipped but gives a record of one empty field, while a line end at the
  // end of the text adds no record. Blanks are dropped around a quoted field and kept around a
  // plain one. The byte order mark stands in a literal of its own because the "c" of "call" would
  // count as a hex digit.
  const Case cases[] = {
      {"plain rows with CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"LF line ends", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"lone CR line ends", "a,b\rc,d", {{"a", "b"}, {"c", "d"}}},
      {"no line end at the end", "a,b", {{"a", "b"}}},
      {"quoted comma", "\"a,b\",c\r\n", {{"a,b", "c"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
      {"line end inside quotes", "\"two\r\nlines\",x\r\ny,z", {{"two\r\nlines", "x"}, {"y", "z"}}},
      {"empty quoted field", "\"\",x", {{"", "x"}}},
      {"empty fields", ",\r\n", {{"", ""}}},
      {"empty line", "a,b\r\n\r\nc,d", {{"a", "b"}, {""}, {"c", "d"}}},
      {"quote inside an unquoted field", "O\"Brien,x", {{"O\"Brien", "x"}}},
      {"blanks are kept", " a , b ", {{" a ", " b "}}},
      {"blanks around a quoted field go", "  \"a, b\"  ,x", {{"a, b", "x"}}},
      {"byte order mark", "\xEF\xBB\xBF" "call,name\n", {{"call", "name"}}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.text), c.records) << c.what;
}

// A broken record is told with its line and read past, so that the records
// after it are still read (and every broken one of a file can be listed).
TEST(CsvReader, BrokenRecordsAreToldByLineAndReadPast) {
  struct Case {
    const char* what;
    std::string text;
    int line;
    std::vector<std::vector<std::string>> after;  // the records read after it
  };
  // How much is lost depends on the fault. An unclosed quote takes in everything up to the end of
  // the text, so "y,z" is not read as a record; with text after a closing quote the reader goes on
  // at the next line and still gives "c,d".
  const Case cases[] = {
      {"unclosed quote", "a,b\r\n\"never closed,x\r\ny,z\r\n", 2, {}},
      {"text after the closing quote", "a,b\n\"x\"y,z\nc,d\n", 2, {{"c", "d"}}},
      {"damaged byte order mark", "\xEF\xBB" "call,name\nc,d\n", 1, {{"c", "d"}}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    CsvReader reader(in, "test.csv");
    std::vector<std::string> fields;
    bool found = false;
    std::vector<std::vector<std::string>> after;
    while (reader.next(fields)) {
      // next() returns true for a broken record as well, so broken() has to be asked before the
      // fields are used. It must be empty again for the next good record, or that one would count
      // as a second broken one.
      if (!reader.broken().empty()) {
        EXPECT_FALSE(found) << c.what << ": two broken records";
        EXPECT_EQ(reader.broken_line(), c.line) << c.what << ": " << reader.broken();
        found = true;
      } else if (found) {
        after.push_back(fields);
      }
    }
    EXPECT_TRUE(found) << c.what;
    EXPECT_EQ(after, c.after) << c.what;
  }
}

TEST(CsvReader, TellsTheLineARecordBeginsOn) {
  std::istringstream in("a,b\r\n\"x\ny\",z\r\nlast,one\r\n");
  CsvReader reader(in, "t");
  std::vector<std::string> fields;
  std::vector<int> lines;
  while (reader.next(fields)) lines.push_back(reader.line());
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 4}));
}

}  // namespace
}  // namespace vandrel::callbook
