#pragma once
// The date and time the logs and replies show, made from a reading of the
// local clock. The time is taken to the nearest second: 50 hundredths and
// more count as a whole second, carrying into minutes, hours and, just
// before midnight, into the next day.

#include "platform/env.h"

namespace vandrel::platform {

/// A local date and time as the clock gives it.
struct CivilTime {
  int year = 1980;
  int month = 1;  ///< 1 to 12
  int day = 1;    ///< 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;  ///< 0 to 99
};

/// `time` rounded to the nearest second, as mm-dd-yyyy and hh:mm:ss.
ClockReading clock_reading(CivilTime time);

/// The local date and time now, to the nearest second, from the host's clock
/// (linux/clock_reading.cc, win32/clock_reading.cc).
ClockReading read_local_clock();

}  // namespace vandrel::platform
