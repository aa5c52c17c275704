#include "platform/clock_reading.h"

#include <time.h>


namespace vandrel::platform {
namespace {

// The last reading and the second it was taken in (rounded as shown): a
// run asks for the clock several times a message, mostly within one second,
// and converting to local time and formatting costs more than the rest.
struct LastReading {
  time_t second = -1;
  bool rounded_up = false;
  ClockReading reading;
};

ClockReading convert(const struct timespec& now) {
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
  civil.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return clock_reading(civil);
}

}  // namespace

ClockReading read_local_clock() {
  static thread_local LastReading last;
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  bool rounded_up = now.tv_nsec >= 500'000'000;  // hundredths of 50 and more
  if (now.tv_sec != last.second || rounded_up != last.rounded_up) {
    last.reading = convert(now);
    last.second = now.tv_sec;
    last.rounded_up = rounded_up;
  }
  return last.reading;
}

}  // namespace vandrel::platform
