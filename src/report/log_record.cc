#include "report/log_record.h"

#include <array>

#include "report/calendar.h"

namespace vandrel::report {
namespace {

// The outcomes vandrel writes. The subject before them may itself hold
// " ** ", so a known outcome is matched at the end of the line first.
constexpr std::array<std::string_view, 6> kOutcomes = {
    "OK", "None found ", "Invalid directory ", "Substituted ", "File not found",
    "Not recognized"};

constexpr std::string_view kRule =
    "------------------------------------------------------------------";

bool digits(std::string_view s, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

bool read_log_stamp(std::string_view text, LogStamp& stamp) {
  constexpr size_t kStampLength = 19;
  if (text.size() < kStampLength) return false;
  if (text[2] != '-' || text[5] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return false;
  if (!digits(text, 0, 2, stamp.month) || !digits(text, 3, 2, stamp.day) ||
      !digits(text, 6, 4, stamp.year) || !digits(text, 11, 2, stamp.hour) ||
      !digits(text, 14, 2, stamp.minute) || !digits(text, 17, 2, stamp.second))
    return false;
  return is_date(stamp.year, stamp.month, stamp.day) && stamp.hour < 24 && stamp.minute < 60 &&
         stamp.second < 60;
}

namespace {

// "mm-dd-yyyy hh:mm:ss  " at the start of the line.
bool read_stamp(std::string_view line, LogRecord& record) {
  LogStamp stamp;
  if (line.size() < 21 || line[19] != ' ' || line[20] != ' ' || !read_log_stamp(line, stamp))
    return false;
  record.year = stamp.year;
  record.month = stamp.month;
  record.day = stamp.day;
  record.hour = stamp.hour;
  return true;
}

// The start of " ** " + outcome + " **" at the end of `line`, or npos.
size_t outcome_marker(std::string_view line, std::string_view& outcome) {
  constexpr std::string_view kEnd = " **";
  if (!line.ends_with(kEnd)) return std::string_view::npos;
  std::string_view body = line.substr(0, line.size() - kEnd.size());
  for (std::string_view known : kOutcomes) {
    if (body.size() >= known.size() + 4 && body.ends_with(known) &&
        body.substr(body.size() - known.size() - 4, 4) == " ** ") {
      outcome = known;
      return body.size() - known.size() - 4;
    }
  }
  // A word of another version: whatever follows the last " ** ".
  size_t marker = body.rfind(" ** ");
  if (marker != std::string_view::npos) outcome = body.substr(marker + 4);
  return marker;
}

}  // namespace

LineKind read_log_line(std::string_view line, LogRecord& record) {
  if (line.empty() || line == kRule || line.starts_with("SP ") ||
      line.starts_with("VANDACT log >"))
    return LineKind::kFrame;
  if (!read_stamp(line, record)) return LineKind::kOdd;
  constexpr size_t kAddressStart = 21;
  size_t address_end = line.find(' ', kAddressStart);
  if (address_end == kAddressStart || address_end == std::string_view::npos)
    return LineKind::kOdd;
  size_t marker = outcome_marker(line, record.outcome);
  // The blank after the address is followed by the subject, which may be
  // empty, so the marker's own blank may be the one right after it.
  if (marker == std::string_view::npos || marker < address_end + 1) return LineKind::kOdd;
  record.return_address = line.substr(kAddressStart, address_end - kAddressStart);
  record.subject = line.substr(address_end + 1, marker - address_end - 1);
  return LineKind::kRecord;
}

}  // namespace vandrel::report
