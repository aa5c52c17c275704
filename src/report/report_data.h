#pragma once
// The figures of one report, settled for the text, JSON and HTML forms
// alike: the period with every day in it, the kinds and outcomes, and the
// top lists cut to the length asked for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/usage_figures.h"
#include "setup/setup_file.h"

namespace vandrel::report {

/// A day of the period and its requests (days without any included).
struct ReportDay {
  int64_t day = 0;
  DayCounts counts;
};

/// Search phrases that find nothing in the index files of today.
struct UnfoundPhrases {
  bool checked = false;  ///< whether the index files could be searched
  size_t asked = 0;      ///< different phrases asked
  size_t tried = 0;      ///< of them searched for, the most asked first
  std::vector<Counted> list;
};

/// A configured area and how it was asked for.
struct AreaRow {
  std::string name;
  std::string description;
  uint64_t listings = 0;  ///< listings asked for, whatever they found
  uint64_t none_found = 0;
  uint64_t substituted = 0;
};

struct ReportData {
  std::string generated_at;  ///< "yyyy-mm-dd hh:mm:ss", local time
  bool no_calls = false;     ///< call signs and texts holding them left out
  std::optional<int64_t> since;  ///< the dates asked for
  std::optional<int64_t> until;
  std::vector<FileSummary> files;
  uint64_t records = 0;
  uint64_t odd_lines = 0;
  std::vector<OddLine> odd_samples;
  uint64_t texts_not_kept = 0;  ///< counts of texts past a list's `kMaxKeys` different ones
  uint64_t implausible = 0;
  std::vector<ImplausibleDate> implausible_samples;
  std::vector<std::string> warnings;
  ErrorFigures errors;
  bool areas_known = false;  ///< whether a setup file gave the areas
  std::vector<AreaRow> areas;

  /// From the first day with a record to the last; over more than twenty
  /// years, only the days with records.
  std::vector<ReportDay> days;
  DayCounts kinds;
  std::vector<Counted> outcomes;  ///< outcome words without their trailing blank
  std::array<uint64_t, 24> hours{};
  std::vector<Counted> areas_listed;
  std::vector<Counted> unknown_areas;
  std::vector<Counted> phrases;
  UnfoundPhrases unfound_phrases;
  std::vector<Counted> listings_none;
  std::vector<Counted> requesters;
  std::vector<Counted> home_bbses;
};

/// Days from the first day with a record to the last, both counted.
inline int64_t period_days(const ReportData& data) {
  return data.days.empty() ? 0 : data.days.back().day - data.days.front().day + 1;
}

/// The requests of the days in the period a day, on average: records of
/// dates that cannot be right belong to no day.
double requests_a_day(const ReportData& data);

/// Whether the report holds anything that went wrong.
inline bool anything_went_wrong(const ReportData& data) {
  const ErrorFigures& e = data.errors;
  return e.aborts + e.repairs + e.notices + e.unreadable > 0 || !data.warnings.empty() ||
         data.implausible > 0;
}

/// Settles `figures` into a report with top lists of `top` entries.
ReportData settle_report(const UsageFigures& figures, size_t top, std::optional<int64_t> since,
                         std::optional<int64_t> until);

/// The table of `areas` (the setup file's) with the figures of each.
std::vector<AreaRow> area_rows(const std::vector<DirectoryEntry>& areas,
                               const UsageFigures& figures);

}  // namespace vandrel::report
