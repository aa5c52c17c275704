#pragma once
// Days as numbers, so that the days of a period can be walked and compared.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::report {

/// Whether the month holds that day (months 1 to 12).
bool is_date(int year, int month, int day);

/// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t day_number(int year, int month, int day);

struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;
};

Date date_of(int64_t day_number);
/// "yyyy-mm-dd".
std::string iso_date(int64_t day_number);
/// "Mon" to "Sun".
std::string_view weekday(int64_t day_number);

/// A date given on the command line, as yyyy-mm-dd or as the logs write it,
/// mm-dd-yyyy; nothing when `text` is neither or no such day exists.
std::optional<int64_t> parse_date(std::string_view text);

}  // namespace vandrel::report
