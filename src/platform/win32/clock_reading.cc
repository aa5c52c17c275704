/*
 * Takes all fields of the host's local time from one call, so they belong to the same instant, and
 * lets clock_reading build the result.
 */
#include "platform/clock_reading.h"

#include "platform/win32/windows_api.h"

namespace vandrel::platform {

ClockReading read_local_clock() {
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  CivilTime civil;
  civil.year = local.wYear;
  civil.month = local.wMonth;
  civil.day = local.wDay;
  civil.hour = local.wHour;
  civil.minute = local.wMinute;
  civil.second = local.wSecond > 59 ? 59 : local.wSecond;
  // Cuts rather than rounds: 987 gives 98.
  civil.hundredths = local.wMilliseconds / 10;
  return clock_reading(civil);
}

}  // namespace vandrel::platform
