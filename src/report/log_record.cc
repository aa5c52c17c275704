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

// "mm-dd-yyyy hh:mm:ss  " at the start of the line.
bool read_stamp(std::string_view line, LogRecord& record) {
  constexpr size_t kStampLength = 21;
  if (line.size() < kStampLength) return false;
  if (line[2] != '-' || line[5] != '-' || line[10] != ' ' || line[13] != ':' ||
      line[16] != ':' || line[19] != ' ' || line[20] != ' ')
    return false;
  int minute = 0;
  int second = 0;
  if (!digits(line, 0, 2, record.month) || !digits(line, 3, 2, record.day) ||
      !digits(line, 6, 4, record.year) || !digits(line, 11, 2, record.hour) ||
      !digits(line, 14, 2, minute) || !digits(line, 17, 2, second))
    return false;
  return is_date(record.year, record.month, record.day) && record.hour < 24 && minute < 60 &&
         second < 60;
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
