/*
 * Checks that clock_reading rounds a time to the nearest second and writes the date as
 * month-day-year. The last field counts hundredths: 49 is dropped, 50 adds a second.
 */
#include "platform/clock_reading.h"

#include <gtest/gtest.h>


namespace vandrel::platform {
namespace {

TEST(ClockReading, TimeIsTakenToTheNearestSecondWithCarry) {
  struct Case {
    CivilTime time;
    std::string_view date;
    std::string_view clock;
  };
  // The added second can carry through to the year, so the date must come from the rounded time.
  // February covers the century rule: 2000 has a 29th, 1900 does not.
  const Case cases[] = {
      {{2026, 12, 23, 10, 15, 59, 60}, "12-23-2026", "10:16:00"},
      {{2026, 12, 23, 10, 15, 59, 49}, "12-23-2026", "10:15:59"},
      {{2026, 12, 23, 10, 15, 59, 50}, "12-23-2026", "10:16:00"},
      {{2026, 12, 23, 10, 59, 59, 50}, "12-23-2026", "11:00:00"},
      {{2026, 1, 5, 9, 3, 7, 0}, "01-05-2026", "09:03:07"},
      {{2026, 12, 31, 23, 59, 59, 99}, "01-01-2027", "00:00:00"},
      {{2024, 2, 28, 23, 59, 59, 50}, "02-29-2024", "00:00:00"},
      {{2023, 2, 28, 23, 59, 59, 50}, "03-01-2023", "00:00:00"},
      {{1900, 2, 28, 23, 59, 59, 50}, "03-01-1900", "00:00:00"},
      {{2000, 2, 28, 23, 59, 59, 50}, "02-29-2000", "00:00:00"},
      {{2026, 4, 30, 23, 59, 59, 50}, "05-01-2026", "00:00:00"},
  };
  for (const Case& c : cases) {
    ClockReading reading = clock_reading(c.time);
    EXPECT_EQ(reading.date, c.date) << "expected " << c.date << " " << c.clock;
    EXPECT_EQ(reading.time, c.clock) << "expected " << c.date << " " << c.clock;
  }
}

}  // namespace
}  // namespace vandrel::platform
