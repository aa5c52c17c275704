/*
 * Turns log records, one at a time, into counters: the subject is classified into a request, its
 * kind and the outcome choose the tables that grow, and the return address gives requester and
 * home BBS. `add` overwrites the members `request_` and `scratch_` on each call, and it does not
 * ask `wanted` itself.
 */
#include "report/usage_figures.h"

#include "base/text.h"
#include "report/calendar.h"
#include "report/sample_text.h"

namespace vandrel::report {

uint64_t DayCounts::total() const {
  uint64_t sum = 0;
  for (uint64_t count : kinds) sum += count;
  return sum;
}

UsageFigures::UsageFigures(int64_t first_day, int64_t last_day, int64_t today)
    : first_day_(first_day),
      last_day_(last_day),
      today_(today),
      first_plausible_(day_number(kFirstPlausibleYear, 1, 1)) {}

void UsageFigures::add(const LogRecord& record, int64_t day) {
  tell_request(record.subject, request_);
  const auto kind = static_cast<size_t>(request_.kind);
  ++records;
  // A record with an implausible day stays out of `days` but still counts in the totals around it,
  // so the days can add up to less than `records`.
  if (plausible(day)) ++days[day].kinds[kind];
  ++kinds.kinds[kind];
  // The index is not checked against the 24 slots, so the hour must be 0 to 23 on entry.
  ++hours[static_cast<size_t>(record.hour)];
  outcomes.add(record.outcome);
  switch (request_.kind) {
    case RequestKind::kListing:
      // Any other outcome counts as a listing of an existing area, so one that found nothing goes
      // into both `areas_listed` and `areas_none`.
      if (record.outcome == kInvalidDirectory) {
        unknown_areas.add(request_.area);
      } else {
        areas_listed.add(request_.area);
      }
      if (record.outcome == kSubstituted) areas_substituted.add(request_.area);
      if (record.outcome == kNoneFound) {
        areas_none.add(request_.area);
        scratch_ = request_.area;
        if (!request_.pattern.empty()) scratch_ += ' ' + request_.pattern;
        listings_none.add(scratch_);
      }
      break;
    case RequestKind::kSearch:
      phrases.add(request_.phrase);
      break;
    default:
      break;
  }

  std::string_view address = record.return_address;
  size_t at = address.find('@');
  scratch_.assign(address.substr(0, at));
  text::upper_in_place(scratch_);
  requesters.add(scratch_);
  if (at == std::string_view::npos) {
    home_bbses.add(kLocalBbs);
  } else {
    std::string_view home = address.substr(at + 1);
    scratch_.assign(home.substr(0, home.find('.')));
    text::upper_in_place(scratch_);
    home_bbses.add(scratch_);
  }
}

void UsageFigures::add_implausible(std::string_view file, uint64_t line_number, int64_t day) {
  ++implausible;
  if (implausible_samples.size() < kOddSamples)
    implausible_samples.push_back(ImplausibleDate{std::string(file), line_number, iso_date(day)});
}

void UsageFigures::add_odd_line(std::string_view file, uint64_t line_number,
                                std::string_view line, uint64_t length) {
  ++odd_lines;
  if (odd_samples.size() < kOddSamples)
    odd_samples.push_back(OddLine{std::string(file), line_number, sample_text(line), length});
}

}  // namespace vandrel::report
