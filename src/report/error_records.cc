/*
 * Tallies an error log, taken line by line, into the figures the reader was given. line() is a
 * small state machine: a heading opens a record through start(), the lines after it fill event_ by
 * their prefixes, and a rule, another heading or end() closes it through finish(). The counts by
 * kind and the list of latest records change only in finish(), which also drops records of other
 * days. end() has to follow the last line, or a record without its rule stays uncounted.
 */
#include "report/error_records.h"

#include "platform/error.h"
#include "report/calendar.h"
#include "report/log_record.h"
#include "report/sample_text.h"

namespace vandrel::report {
namespace {

constexpr std::string_view kAbortLine = "*** Vandrel *** Execution error )";
constexpr std::string_view kRepairLine = "*** Vandrel *** Repair of a reply file )";
constexpr std::string_view kCallbookLine = "*** Vandrel *** Callbook not answering )";
// Also the start of the three headings above, so line() compares those whole first and takes this
// prefix to mean a heading of another kind.
constexpr std::string_view kRecordStart = "*** Vandrel ***";
constexpr std::string_view kRule =
    "------------------------------------------------------------------";

// The messages of the run-wide handler that name no number, by the start
// that tells each apart.
struct NamedMessage {
  std::string_view start;
  int number;
};
constexpr NamedMessage kNamedMessages[] = {
    {"System out of STRING SPACE", kOutOfStringSpace},
    {"(Fatal error) Check for trailing", kBadFileName},
    {"Path not found, run Vandset.EXE", kPathNotFound},
    {"File not found, system can't find", kFileNotFound},
    {"Out of memory error !", kOutOfMemory},
    {"Stopped by ", kStoppedBySignal},
};
constexpr std::string_view kNumberedMessage = "Check ERROR.DOC or, Contact Tamsk with this number >";

bool take_prefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// "yyyy-mm-dd hh:mm:ss" of a stamp at the start of `text`, and its day.
bool stamp_of(std::string_view text, ErrorEvent& event) {
  LogStamp stamp;
  if (!read_log_stamp(text, stamp)) return false;
  int64_t day = day_number(stamp.year, stamp.month, stamp.day);
  event.day = day;
  // The time starts at position 11, after the ten characters of mm-dd-yyyy and a space.
  event.when = iso_date(day) + " " + std::string(text.substr(11, 8));
  return true;
}

uint64_t count_of(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  uint64_t value = 0;
  for (char c : text) {
    // Stops at the first character that is no digit, or before the next step could overflow, and
    // keeps what it has: "12 x" gives 12, and no digits give 0.
    if (c < '0' || c > '9' || value > UINT64_MAX / 10 - 10) break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

int abort_number(std::string_view message) {
  if (take_prefix(message, kNumberedMessage)) {
    uint64_t number = count_of(message);
    return number > 0 && number < 100000 ? static_cast<int>(number) : 0;
  }
  for (const NamedMessage& named : kNamedMessages)
    if (message.starts_with(named.start)) return named.number;
  return 0;
}

void ErrorLogReader::start(State state) {
  // Closes a record that never got its rule, before event_ is wiped for the new one.
  finish();
  state_ = state;
  lines_ = 1;
  event_ = ErrorEvent{};
  if (state == State::kRepair) event_.kind = ErrorEventKind::kRepair;
  if (state == State::kCallbook) event_.kind = ErrorEventKind::kCallbookSilent;
}

void ErrorLogReader::line(std::string_view text) {
  if (text == kAbortLine) return start(State::kAbort);
  if (text == kRepairLine) return start(State::kRepair);
  if (text == kCallbookLine) return start(State::kCallbook);
  if (text == kRule) return finish();
  if (state_ == State::kBetween) {
    // Blank lines between records are no record; any other line starts one
    // of a kind this reader does not know, up to its rule.
    if (text.empty()) return;
    start(State::kUnknown);
    return;
  }
  if (text.starts_with(kRecordStart)) return start(State::kUnknown);
  ++lines_;
  std::string_view value = text;
  switch (state_) {
    case State::kAbort:
      if (take_prefix(value, "Type of error > ")) {
        event_.number = abort_number(value);
        event_.text = sample_text(value);
      } else if (lines_ == 4) {
        stamp_of(text, event_);  // the activity record of the last request
      }
      break;
    case State::kRepair:
      if (take_prefix(value, "File > ")) {
        // Puts the file in front whichever line comes first, so both orders give "FILE: REPAIR".
        event_.text = sample_text(value) + (event_.text.empty() ? "" : ": " + event_.text);
      } else if (take_prefix(value, "Repair > ")) {
        event_.text += (event_.text.empty() ? "" : ": ") + sample_text(value);
      } else if (take_prefix(value, "Date > ")) {
        stamp_of(value, event_);
      }
      break;
    case State::kCallbook:
      if (take_prefix(value, "Requests without a name > ")) {
        event_.requests = count_of(value);
      } else if (take_prefix(value, "Date > ")) {
        stamp_of(value, event_);
      }
      break;
    default:
      break;
  }
}

void ErrorLogReader::end() { finish(); }

void ErrorLogReader::finish() {
  const State state = state_;
  state_ = State::kBetween;
  // With no record open there is nothing to count, so a second rule or a call of end() after a
  // rule changes nothing.
  if (state == State::kBetween) return;
  ++records_;
  if (state == State::kUnknown) {
    ++figures_.unreadable;
    return;
  }
  // A record dated outside the days asked for is left out; one without a
  // date counts whatever the days.
  if (event_.day && (*event_.day < first_day_ || *event_.day > last_day_)) {
    --records_;
    return;
  }
  switch (event_.kind) {
    case ErrorEventKind::kAbort: {
      ++figures_.aborts;
      AbortGroup& group = figures_.abort_groups[event_.number];
      ++group.count;
      group.message = event_.text;
      // ISO dates compare in time order as text and an empty one sorts before them, so an undated
      // abort leaves the group's date alone.
      if (event_.when > group.last) group.last = event_.when;
      break;
    }
    case ErrorEventKind::kRepair:
      ++figures_.repairs;
      break;
    case ErrorEventKind::kCallbookSilent:
      ++figures_.notices;
      figures_.unnamed_requests += event_.requests;
      break;
  }
  // Moves the event out, so this has to come after the group has copied its text; start() sets up
  // a fresh one.
  figures_.latest.push_back(std::move(event_));
  if (figures_.latest.size() > kLatestErrors) figures_.latest.pop_front();
}

}  // namespace vandrel::report
