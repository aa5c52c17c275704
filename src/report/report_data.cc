#include "report/report_data.h"

#include <algorithm>

#include "base/text.h"

namespace vandrel::report {
namespace {

// Outcomes are shown without the trailing blank some of them carry in the
// log; "None found " and "None found" are one outcome to a reader.
std::vector<Counted> outcome_list(const CountTable& outcomes) {
  std::vector<Counted> merged;
  for (Counted& entry : outcomes.top(0)) {
    std::string word(text::trim_trailing_blanks(entry.first));
    bool added = false;
    for (Counted& known : merged) {
      if (known.first == word) {
        known.second += entry.second;
        added = true;
      }
    }
    if (!added) merged.emplace_back(std::move(word), entry.second);
  }
  std::stable_sort(merged.begin(), merged.end(),
                   [](const Counted& a, const Counted& b) { return a.second > b.second; });
  return merged;
}

// Twenty years of days.
constexpr int64_t kMaxFilledDays = 20 * 366;

}  // namespace

ReportData settle_report(const UsageFigures& figures, size_t top, std::optional<int64_t> since,
                         std::optional<int64_t> until) {
  ReportData data;
  data.since = since;
  data.until = until;
  data.files = figures.files;
  data.records = figures.records;
  data.odd_lines = figures.odd_lines;
  data.odd_samples = figures.odd_samples;
  data.implausible = figures.implausible;
  for (const CountTable* table :
       {&figures.outcomes, &figures.areas_listed, &figures.unknown_areas, &figures.phrases,
        &figures.listings_none, &figures.areas_none, &figures.areas_substituted,
        &figures.requesters, &figures.home_bbses})
    data.texts_not_kept += table->not_kept();
  data.implausible_samples = figures.implausible_samples;
  data.warnings = figures.warnings;
  data.errors = figures.errors;
  // Days without requests are shown too, but not across a span no log of
  // an installation covers: one record with a stray year must not make the
  // report millions of lines long.
  const bool fill = !figures.days.empty() &&
                    figures.days.rbegin()->first - figures.days.begin()->first < kMaxFilledDays;
  if (fill) {
    auto counts = figures.days.begin();
    for (int64_t day = figures.days.begin()->first; day <= figures.days.rbegin()->first; ++day) {
      ReportDay entry{day, {}};
      if (counts != figures.days.end() && counts->first == day) entry.counts = (counts++)->second;
      data.days.push_back(entry);
    }
  } else {
    for (const auto& [day, counts] : figures.days) data.days.push_back(ReportDay{day, counts});
  }
  data.kinds = figures.kinds;
  data.outcomes = outcome_list(figures.outcomes);
  data.hours = figures.hours;
  data.areas_listed = figures.areas_listed.top(top);
  data.unknown_areas = figures.unknown_areas.top(top);
  data.phrases = figures.phrases.top(top);
  data.listings_none = figures.listings_none.top(top);
  data.requesters = figures.requesters.top(top);
  data.home_bbses = figures.home_bbses.top(top);
  return data;
}

double requests_a_day(const ReportData& data) {
  uint64_t dated = 0;
  for (const ReportDay& day : data.days) dated += day.counts.total();
  return data.days.empty() ? 0.0
                           : static_cast<double>(dated) / static_cast<double>(period_days(data));
}

std::vector<AreaRow> area_rows(const std::vector<DirectoryEntry>& areas,
                               const UsageFigures& figures) {
  std::vector<AreaRow> rows;
  for (const DirectoryEntry& area : areas) {
    // Requests name an area in upper case; the setup file in any.
    std::string key = text::to_upper(area.name);
    rows.push_back(AreaRow{area.name, area.desc, figures.areas_listed.count(key),
                           figures.areas_none.count(key), figures.areas_substituted.count(key)});
  }
  return rows;
}

}  // namespace vandrel::report
