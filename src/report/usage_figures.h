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
  std::string text;
};

/// What became of one log file.
struct FileSummary {
  std::string path;
  uint64_t records = 0;    ///< records within the dates asked for
  uint64_t odd_lines = 0;  ///< lines that are no record
  std::string problem;     ///< why the file could not be read (to its end); empty when it was
};

/// The outcomes of a listing that found no file and of a listing of an
/// area that does not exist, as the log writes them (trailing blank included).
inline constexpr std::string_view kNoneFound = "None found ";
inline constexpr std::string_view kInvalidDirectory = "Invalid directory ";

class UsageFigures {
 public:
  /// Only records of days from `first_day` to `last_day` count.
  UsageFigures(int64_t first_day, int64_t last_day);

  /// Whether a record of this day counts.
  bool wanted(int64_t day) const { return day >= first_day_ && day <= last_day_; }
  /// Counts one record of day `day`.
  void add(const LogRecord& record, int64_t day);
  /// Notes a line that is no record; the first few are kept to be shown.
  void add_odd_line(std::string_view file, uint64_t line_number, std::string_view line);

  std::vector<FileSummary> files;
  uint64_t records = 0;
  uint64_t odd_lines = 0;
  std::vector<OddLine> odd_samples;

  std::map<int64_t, DayCounts> days;
  DayCounts kinds;
  std::array<uint64_t, 24> hours{};
  CountTable outcomes;
  CountTable areas_listed;    ///< listings of areas that exist
  CountTable unknown_areas;   ///< area words of no area ("Invalid directory ")
  CountTable phrases;         ///< every search phrase
  CountTable listings_none;   ///< "AREA PATTERN" of listings that found nothing
  CountTable requesters;      ///< call signs, upper-cased
  CountTable home_bbses;      ///< first element of the home BBS, upper-cased

 private:
  int64_t first_day_;
  int64_t last_day_;
  Request request_;  // reused for every record
  std::string scratch_;
};

/// How many odd lines the reports show.
inline constexpr size_t kOddSamples = 5;
/// The home BBS counted for a requester of this BBS itself (no "@").
inline constexpr std::string_view kLocalBbs = "(this BBS)";

}  // namespace vandrel::report
