#pragma once
// The figures of one report, settled for the text, JSON and HTML forms
// alike: the period with every day in it, the kinds and outcomes, and the
// top lists cut to the length asked for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/usage_figures.h"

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

struct ReportData {
  std::optional<int64_t> since;  ///< the dates asked for
  std::optional<int64_t> until;
  std::vector<FileSummary> files;
  uint64_t records = 0;
  uint64_t odd_lines = 0;
  std::vector<OddLine> odd_samples;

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

/// Settles `figures` into a report with top lists of `top` entries.
ReportData settle_report(const UsageFigures& figures, size_t top, std::optional<int64_t> since,
                         std::optional<int64_t> until);

}  // namespace vandrel::report
