#pragma once
// ERROR.LOG read back. Vandrel appends a record of five lines per event, the
// last a rule of hyphens; the first line tells the kind:
//
//   *** Vandrel *** Execution error )          an abort: "Type of error >
//                                              MESSAGE", "  Subject > ...",
//                                              the last activity record
//   *** Vandrel *** Repair of a reply file )   "File > ...", "Repair > ...",
//                                              "Date > mm-dd-yyyy hh:mm:ss"
//   *** Vandrel *** Callbook not answering )   "Requests without a name > N",
//                                              "Date > mm-dd-yyyy hh:mm:ss"
//
// An abort has no date of its own; the activity record it holds gives one
// when there is one. A record cut short (the machine stopped while it was
// written) counts with what it holds; a record of another first line is
// counted as unreadable.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::report {

enum class ErrorEventKind { kAbort, kRepair, kCallbookSilent };

/// One record of ERROR.LOG.
struct ErrorEvent {
  ErrorEventKind kind = ErrorEventKind::kAbort;
  std::string when;            ///< "yyyy-mm-dd hh:mm:ss"; empty when the record gives none
  std::optional<int64_t> day;  ///< the day of `when`
  int number = 0;              ///< an abort's error number; 0 when its message is of no known form
  std::string text;            ///< the abort's message, the repaired file and what was done
  uint64_t requests = 0;       ///< requests without a name (callbook not answering)
};

/// The aborts of one error number.
struct AbortGroup {
  uint64_t count = 0;
  std::string message;  ///< as the latest record of the number gives it
  std::string last;     ///< the latest date given, "yyyy-mm-dd hh:mm:ss"
};

struct ErrorFigures {
  uint64_t aborts = 0;
  uint64_t repairs = 0;
  uint64_t notices = 0;           ///< callbook not answering
  uint64_t unnamed_requests = 0;  ///< of all notices
  uint64_t unreadable = 0;        ///< records of a first line of no known kind
  std::map<int, AbortGroup> abort_groups;
  std::deque<ErrorEvent> latest;  ///< the last `kLatestErrors` records, oldest first
  bool read_any = false;          ///< whether an error log was found and read
};

inline constexpr size_t kLatestErrors = 10;

/// The error number of an abort's message, "Type of error > " taken off:
/// the number that the message of the run-wide handler names or stands for;
/// 0 for a message of no known form.
int abort_number(std::string_view message);

/// Reads the lines of one error log, one at a time, into `figures`.
class ErrorLogReader {
 public:
  ErrorLogReader(ErrorFigures& figures, int64_t first_day, int64_t last_day)
      : figures_(figures), first_day_(first_day), last_day_(last_day) {}
  /// Takes the next line (without its line end; cut when it was long).
  void line(std::string_view text);
  /// Ends the log: a record cut short counts with what it holds.
  void end();
  /// Records of this log counted so far.
  uint64_t records() const { return records_; }

 private:
  enum class State { kBetween, kAbort, kRepair, kCallbook, kUnknown };
  void start(State state);
  void finish();

  ErrorFigures& figures_;
  int64_t first_day_;
  int64_t last_day_;
  State state_ = State::kBetween;
  int lines_ = 0;  // of the record under way
  ErrorEvent event_;
  uint64_t records_ = 0;
};

}  // namespace vandrel::report
