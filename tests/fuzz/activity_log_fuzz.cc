// vandrel-report over any bytes read as an activity log, plain or
// compressed: reading raises nothing but the error of damaged compressed
// data; every record cut from a line puts the line back together; and the
// reports keep their promises whatever the log holds: the text fits 80
// columns without control characters, the JSON holds no raw control or
// 8-bit byte, and the page no markup from the log.

#include "report/bounded_lines.h"
#include "report/error_records.h"
#include "fuzz/fuzz_check.h"
#include "platform/error.h"
#include "report/calendar.h"
#include "report/compressed_input.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/report_data.h"
#include "report/text_report.h"
#include "support/string_file.h"

using namespace vandrel;
using namespace vandrel::report;

namespace {

void check_record(std::string_view line, const LogRecord& record) {
  std::string rebuilt(line.substr(0, 21));
  rebuilt += record.return_address;
  rebuilt += ' ';
  rebuilt += record.subject;
  rebuilt += " ** ";
  rebuilt += record.outcome;
  rebuilt += " **";
  fuzz::check(rebuilt == line, "a record's fields do not make its line");
  fuzz::check(!record.return_address.empty() &&
                  record.return_address.find(' ') == std::string_view::npos,
              "an address that is empty or holds a blank");
  fuzz::check(record.hour >= 0 && record.hour < 24, "an hour outside the day");
}

void check_reports(const ReportData& data) {
  std::string text = text_report(data, 10);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    fuzz::check(end != std::string::npos, "text that does not end with a line end");
    fuzz::check(end - start <= 80, "a text line wider than 80");
    for (size_t i = start; i < end; ++i) {
      unsigned char byte = static_cast<unsigned char>(text[i]);
      fuzz::check(byte >= 32 && !(byte >= 127 && byte <= 0x9f), "a control character in the text");
    }
    start = end + 1;
  }
  for (char c : json_report(data)) {
    unsigned char byte = static_cast<unsigned char>(c);
    fuzz::check(c == '\n' || (byte >= 32 && byte < 127), "a raw byte in the JSON");
  }
  std::string page = html_report(data);
  fuzz::check(page.find("<script") == std::string::npos, "a script in the page");
  fuzz::check(page.find('\x1b') == std::string::npos, "a control character in the page");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(fuzz::bytes(data, size));
  UsageFigures figures(INT64_MIN, INT64_MAX, INT64_MAX);
  // The same lines as an error log too: records of every kind, cut short
  // or of no known kind, must not trip its reader.
  ErrorLogReader errors(figures.errors, INT64_MIN, INT64_MAX);
  try {
    BoundedLineReader in(decompressing(testing::string_file(bytes, 4096), "LOG"));
    LogRecord record;
    uint64_t number = 0;
    BoundedLine bounded;
    while (in.next(bounded)) {
      std::string_view line = bounded.text;
      ++number;
      errors.line(line);
      switch (bounded.cut() ? LineKind::kOdd : read_log_line(line, record)) {
        case LineKind::kRecord:
          check_record(line, record);
          figures.add(record, day_number(record.year, record.month, record.day));
          break;
        case LineKind::kOdd:
          figures.add_odd_line("LOG", number, line, bounded.length);
          break;
        case LineKind::kFrame:
          break;
      }
    }
  } catch (const Error& e) {
    fuzz::check(e.number() == kDeviceIoError, "an error other than damaged compressed data");
  }
  errors.end();
  check_reports(settle_report(figures, 10, std::nullopt, std::nullopt));
  return 0;
}
