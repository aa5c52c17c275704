/*
 * Takes the wall clock once and breaks it down into local civil time, so that the date, the time
 * and the hundredths belong to the same instant.
 */
#include "platform/linux/clock.h"

#include <time.h>

#include "platform/clock_reading.h"

namespace vandrel::platform {

ClockReading read_local_clock() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  ::localtime_r(&now.tv_sec, &local);
  CivilTime civil;
  civil.year = local.tm_year + 1900;
  civil.month = local.tm_mon + 1;
  civil.day = local.tm_mday;
  civil.hour = local.tm_hour;
  civil.minute = local.tm_min;
  // A leap second reads as the last ordinary second.
  civil.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  // Cut, not rounded: 999,999,999 ns gives 99, never 100.
  civil.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return clock_reading(civil);
}

}  // namespace vandrel::platform
