/*
 * Converts between calendar dates and a plain count of days, by integer arithmetic alone, with no
 * clock or time zone. Text enters through parse_date, which checks its shape, its digits and the
 * date before day_number counts; iso_date goes back through date_of. day_number itself checks
 * nothing.
 */
#include "report/calendar.h"

#include <cstdio>

namespace vandrel::report {
namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The table is indexed unchecked, so month must be 1 to 12; is_date tests that first.
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Digits only, so signs and spaces fail. Overflow is not tested: parse_date passes at most four
// characters.
bool number(std::string_view text, int& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

bool is_date(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// The days-from-civil count: years start in March, so that the leap day
// falls at the end of a year.
int64_t day_number(int year, int month, int day) {
  int64_t y = year - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too: y = -1 gives -400 / 400 = -1, not 0.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t year_of_era = y - era * 400;
  // Months count from March = 0; for April, (153 * 1 + 2) / 5 = 31 days precede it.
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

Date date_of(int64_t days) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t day_of_era = days - era * 146097;
  // Takes out leap days before dividing: day 1460, the leap day ending year 3, gives 1459 / 365 =
  // 3.
  int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t mp = (5 * day_of_year + 2) / 153;
  Date date;
  date.day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

std::string iso_date(int64_t days) {
  Date date = date_of(days);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string_view weekday(int64_t days) {
  static constexpr std::string_view kNames[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  // Day 0 was a Thursday. The remainder is negative before 1970: -1 becomes 6, "Wed".
  int64_t index = days % 7;
  return kNames[index < 0 ? index + 7 : index];
}

std::optional<int64_t> parse_date(std::string_view text) {
  int year = 0;
  int month = 0;
  int day = 0;
  // Must come first: the fixed positions read below need ten characters.
  if (text.size() != 10) return std::nullopt;
  if (text[4] == '-' && text[7] == '-') {
    if (!number(text.substr(0, 4), year) || !number(text.substr(5, 2), month) ||
        !number(text.substr(8, 2), day))
      return std::nullopt;
  } else if (text[2] == '-' && text[5] == '-') {
    if (!number(text.substr(0, 2), month) || !number(text.substr(3, 2), day) ||
        !number(text.substr(6, 4), year))
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!is_date(year, month, day)) return std::nullopt;
  return day_number(year, month, day);
}

}  // namespace vandrel::report
