#include "platform/clock_reading.h"

#include <cstdio>

namespace vandrel::platform {
namespace {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (month == 2 && is_leap_year(year)) ? 29 : kDays[month - 1];
}

// Adds one second, carrying as far as needed.
void add_second(CivilTime& t) {
  if (++t.second < 60) return;
  t.second = 0;
  if (++t.minute < 60) return;
  t.minute = 0;
  if (++t.hour < 24) return;
  t.hour = 0;
  if (++t.day <= days_in_month(t.year, t.month)) return;
  t.day = 1;
  if (++t.month <= 12) return;
  t.month = 1;
  ++t.year;
}

}  // namespace

ClockReading clock_reading(CivilTime time) {
  if (time.hundredths >= 50) add_second(time);
  // Fields are range-checked by their source; the buffers fit any int anyway.
  char date[40];
  char clock[40];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", time.month, time.day, time.year);
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return ClockReading{date, clock};
}

}  // namespace vandrel::platform
