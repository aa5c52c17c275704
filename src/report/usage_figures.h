#pragma once
// The figures of the reports, gathered from the records of the activity
// logs one record at a time: nothing of a record is kept but its counts, so
// memory grows with the number of days and of different texts, not of
// records.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "report/count_table.h"
#include "report/error_records.h"
#include "report/log_record.h"
#include "report/request_kind.h"

namespace vandrel::report {

/// The requests of one day, by kind.
struct DayCounts {
  std::array<uint64_t, kAllKinds.size()> kinds{};
  uint64_t total() const;
};

/// A line of a log that is no record, for the report to show.
struct OddLine {
  std::string file;
  uint64_t line_number = 0;
  std::string text;     ///< its first `kSampleBytes` bytes
  uint64_t length = 0;  ///< the whole line's
};

/// A record whose date cannot be right: before any year vandrel ran in, or
/// after today (a clock that lost its setting).
struct ImplausibleDate {
  std::string file;
  uint64_t line_number = 0;
  std::string date;  ///< yyyy-mm-dd
};

/// The first year a record may plausibly carry.
inline constexpr int kFirstPlausibleYear = 1990;

/// What became of one log file.
struct FileSummary {
  std::string path;
  bool error_log = false;  ///< an ERROR.LOG, whose records are events, not requests
  uint64_t records = 0;    ///< records within the dates asked for
  uint64_t odd_lines = 0;  ///< lines that are no record
  std::string problem;     ///< why the file could not be read (to its end); empty when it was
};

/// The outcomes of a listing that found no file and of a listing of an
/// area that does not exist, as the log writes them (trailing blank included).
inline constexpr std::string_view kNoneFound = "None found ";
inline constexpr std::string_view kInvalidDirectory = "Invalid directory ";
inline constexpr std::string_view kSubstituted = "Substituted ";

class UsageFigures {
 public:
  /// Only records of days from `first_day` to `last_day` count; days after
  /// `today` cannot be right.
  UsageFigures(int64_t first_day, int64_t last_day, int64_t today);

  int64_t first_day() const { return first_day_; }
  int64_t last_day() const { return last_day_; }
  /// Whether a record of this day counts.
  bool wanted(int64_t day) const { return day >= first_day_ && day <= last_day_; }
  /// Whether a record of this day can be right.
  bool plausible(int64_t day) const { return day >= first_plausible_ && day <= today_; }
  /// Counts one record of day `day`.
  void add(const LogRecord& record, int64_t day);
  /// Notes a record whose date cannot be right; the first few are kept.
  void add_implausible(std::string_view file, uint64_t line_number, int64_t day);
  /// Notes a line that is no record; the first few are kept to be shown,
  /// cut to `kSampleBytes`. `length` is the whole line's.
  void add_odd_line(std::string_view file, uint64_t line_number, std::string_view line,
                    uint64_t length);

  std::vector<FileSummary> files;
  uint64_t records = 0;
  uint64_t odd_lines = 0;
  std::vector<OddLine> odd_samples;
  uint64_t implausible = 0;  ///< records whose date cannot be right
  std::vector<ImplausibleDate> implausible_samples;
  std::vector<std::string> warnings;  ///< logs passed over or found under other names
  ErrorFigures errors;

  std::map<int64_t, DayCounts> days;  ///< days whose date can be right
  DayCounts kinds;
  std::array<uint64_t, 24> hours{};
  CountTable outcomes;
  CountTable areas_listed;    ///< listings of areas that exist
  CountTable unknown_areas;   ///< area words of no area ("Invalid directory ")
  CountTable phrases;         ///< every search phrase
  CountTable listings_none;   ///< "AREA PATTERN" of listings that found nothing
  CountTable areas_none;      ///< areas of listings that found nothing
  CountTable areas_substituted;  ///< areas whose index was sent for a listing
  CountTable requesters;      ///< call signs, upper-cased
  CountTable home_bbses;      ///< first element of the home BBS, upper-cased

 private:
  int64_t first_day_;
  int64_t last_day_;
  int64_t today_;
  int64_t first_plausible_;
  Request request_;  // reused for every record
  std::string scratch_;
};

/// How many odd lines the reports show.
inline constexpr size_t kOddSamples = 5;
/// The home BBS counted for a requester of this BBS itself (no "@").
inline constexpr std::string_view kLocalBbs = "(this BBS)";

}  // namespace vandrel::report
