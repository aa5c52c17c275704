#pragma once
// One line of VANDACT.LOG read back. Vandrel writes a header in the form of
// a BBS message header, then per request one record and a rule of hyphens:
//
//   12-24-2026 21:07:45  Q1AAA@Q9BBS.#RGN.ST.CTY W GENERAL *.ZIP ** OK **
//
// The address holds no blank; the subject may hold anything, even " ** ",
// so the outcome is taken from the end of the line.

#include <string_view>

namespace vandrel::report {

/// What a line of the log is.
enum class LineKind {
  kRecord,  ///< the record of one request
  kFrame,   ///< a header line, the empty line after it or a rule line
  kOdd,     ///< anything else: counted and shown, never fatal
};

/// The fields of a record, as views into the line.
struct LogRecord {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  std::string_view return_address;
  std::string_view subject;  ///< upper-cased by vandrel, blanks kept
  std::string_view outcome;  ///< as written, trailing blank included
};

/// A date and time as the logs write them: "mm-dd-yyyy hh:mm:ss".
struct LogStamp {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// Reads the date and time at the start of `text`; false when none stands
/// there or it names no moment that exists.
bool read_log_stamp(std::string_view text, LogStamp& stamp);

/// Reads `line` (without its line end); fills `record` for a record.
LineKind read_log_line(std::string_view line, LogRecord& record);

}  // namespace vandrel::report
