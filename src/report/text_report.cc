/*
 * Lays out a settled `ReportData` as plain text, one section after another. A single `Writer`
 * collects the lines: `text_report` hands it to the section functions in the order the reader sees
 * them, and takes the finished string at the end. The sections share no other state, so their
 * order is only a matter of layout. The small helpers at the top mask and cut logged texts, align
 * the columns and scale the bars.
 */
#include "report/text_report.h"

#include <algorithm>
#include <cstdio>

#include "platform/error.h"
#include "report/calendar.h"

namespace vandrel::report {
namespace {

// A list line is 2 blanks, 44 columns of text and 8 of number, 54 in all; a percentage adds 7.
constexpr size_t kKeyWidth = 44;
// With a full bar, a line of the busiest hours takes 2 + 11 + 8 + 1 + 50 = 72 columns.
constexpr size_t kBarWidth = 50;

// A logged text as it may be shown: control characters (those of C1,
// 80h to 9Fh, too, which some terminals obey) become "." so that no log
// line can steer a terminal; long texts are cut to `width`.
std::string shown(std::string_view text, size_t width) {
  std::string out;
  for (char c : text) {
    // Where `char` is signed, bytes from 80h up are negative; without the cast the test for below
    // 32 would turn every one of them into ".", accented letters included.
    unsigned char byte = static_cast<unsigned char>(c);
    out += (byte < 32 || (byte >= 127 && byte <= 0x9f)) ? '.' : c;
  }
  if (out.size() > width) {
    // `width` must be at least 3 or the subtraction wraps; the callers here pass 8 or more. At
    // width 44, a text of 50 bytes keeps 41 and gains "...".
    out.resize(width - 3);
    out += "...";
  }
  return out;
}

// Longer text comes back uncut, so logged texts go through `shown` with the same width first to
// hold the column.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// `width` is a minimum: a longer number is printed in full and pushes the rest of its line to the
// right.
std::string right(uint64_t number, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(number));
  return text;
}

// The result is 7 columns wide up to 100.0%. Multiplying by 100.0 first makes the division one of
// doubles, and a `whole` of 0 gives 0.0% instead of dividing by it.
std::string percent(uint64_t part, uint64_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, " %5.1f%%", whole == 0 ? 0.0 : 100.0 * part / whole);
  return text;
}

// A bar of "#" in proportion to `most`; any count above 0 shows at least one.
std::string bar(uint64_t count, uint64_t most) {
  if (count == 0 || most == 0) return {};
  // Rounds up: 30 of 40 gives (1500 + 39) / 40 = 38 marks, 1 of 200 gives 249 / 200 = 1, and
  // `most` itself gives exactly 50.
  size_t width = static_cast<size_t>((count * kBarWidth + most - 1) / most);
  return std::string(std::max<size_t>(width, 1), '#');
}

std::string plural(uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

class Writer {
 public:
  // Trailing blanks are dropped here, so callers may pad a last column or add a blank after each
  // word without looking for the end of the line.
  void line(std::string text = {}) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out_ += text;
    out_ += '\n';
  }
  void heading(std::string_view title) {
    line();
    line(std::string(title));
  }
  // A logged text may itself be empty, such as a search without a phrase; it is listed as
  // "(empty)" so that its count does not stand beside a blank. `empty` is what stands for a list
  // without entries.
  void counted_list(std::string_view title, const std::vector<Counted>& list,
                    std::string_view empty = "(none)") {
    heading(title);
    if (list.empty()) line("  " + std::string(empty));
    for (const Counted& entry : list)
      line("  " + padded(shown(entry.first.empty() ? "(empty)" : entry.first, kKeyWidth), kKeyWidth) +
           right(entry.second, 8));
  }
  // `text` after `first`, its words on lines of at most 78 columns, the
  // later ones indented by four blanks.
  void wrapped(std::string_view first, std::string_view text) {
    std::string current(first);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find(' ', at);
      if (end == std::string_view::npos) end = text.size();
      // Cut to 70 so that even the longest word fits on a new line after its indent of four.
      std::string word = shown(text.substr(at, end - at), 70);
      // `current` ends in a blank already, so 70 columns and a word of 8 make 78 and stay
      // together, while a word of 9 moves down. The other two tests keep a line that holds only
      // the indent, or nothing beyond `first`, from being written out by itself.
      if (current.size() + word.size() > 78 && current.find_first_not_of(' ') != std::string::npos &&
          current.size() > first.size()) {
        line(current);
        current = "    ";
      }
      current += word + " ";
      at = end + 1;
    }
    line(current);
  }
  // Moves the text out, so this is the last call on a `Writer`.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};


void write_period(Writer& out, const ReportData& data) {
  if (data.days.empty()) {
    out.line("Vandrel activity: no request");
  } else {
    out.line("Vandrel activity from " + iso_date(data.days.front().day) + " to " +
             iso_date(data.days.back().day) + " (" +
             plural(static_cast<uint64_t>(period_days(data)), "day", "days") + ")");
  }
  // The dates asked for can be wider than the period above, which runs only from the first day
  // with a record to the last.
  if (data.since || data.until)
    out.line("Dates asked for: " + (data.since ? iso_date(*data.since) : std::string("any")) +
             " to " + (data.until ? iso_date(*data.until) : std::string("any")));
  out.line("Read " + plural(data.files.size(), "log", "logs") + ": " +
           plural(data.records, "record", "records") + ", " +
           plural(data.odd_lines, "line that is", "lines that are") + " no record");
  for (const FileSummary& file : data.files)
    if (!file.problem.empty()) out.line("  " + shown(file.path, 30) + ": " + shown(file.problem, 44));
  if (data.texts_not_kept > 0)
    out.line("  (" + std::to_string(data.texts_not_kept) + " texts past " +
             std::to_string(kMaxKeys) + " different ones of a list are in no list)");
}

std::string error_event_text(const ErrorEvent& event) {
  switch (event.kind) {
    case ErrorEventKind::kAbort: return "abort: " + event.text;
    case ErrorEventKind::kRepair: return "repair: " + event.text;
    case ErrorEventKind::kCallbookSilent: break;
  }
  // Reached by `kCallbookSilent`, whose event is told by its count of requests and not by its
  // text.
  return "callbook not answering: " + plural(event.requests, "request", "requests") +
         " without a name";
}

void write_went_wrong(Writer& out, const ReportData& data) {
  const ErrorFigures& errors = data.errors;
  out.heading("What went wrong");
  if (!anything_went_wrong(data)) {
    // `read_any` separates an error log that was read and held nothing from one that was never
    // read.
    out.line(errors.read_any ? "  Nothing: no abort, repair or notice in ERROR.LOG"
                             : "  Nothing recorded: no ERROR.LOG was read");
    return;
  }
  for (const std::string& warning : data.warnings) out.wrapped("  Warning: ", warning);
  if (errors.aborts + errors.repairs + errors.notices > 0) {
    out.line("  " + plural(errors.aborts, "abort", "aborts") + ", " +
             plural(errors.repairs, "repair", "repairs") + " of a reply file, " +
             plural(errors.notices, "notice", "notices") + " of the callbook not answering");
    if (errors.notices > 0)
      out.line("  Requests answered without a name for want of the callbook: " +
               std::to_string(errors.unnamed_requests));
  }
  // Group 0 gathers the aborts without a known number, so `error_condition` is not asked about it.
  for (const auto& [number, group] : errors.abort_groups) {
    std::string label = number == 0 ? std::string("error of no known number")
                                    : "error " + std::to_string(number) + " " +
                                          std::string(error_condition(number));
    out.line("  " + padded(shown(label, kKeyWidth), kKeyWidth) + right(group.count, 8) +
             (group.last.empty() ? "" : "  last " + group.last.substr(0, 10)));
    out.line("    " + shown(group.message, 74));
  }
  if (!errors.latest.empty()) {
    out.line("  Latest records of ERROR.LOG:");
    // 4 blanks, 21 for the time and 53 for the event make 78 columns.
    for (const ErrorEvent& event : errors.latest)
      out.line("    " + padded(event.when.empty() ? "(no date)" : event.when, 21) +
               shown(error_event_text(event), 53));
  }
  if (errors.unreadable > 0)
    out.line("  " + plural(errors.unreadable, "record", "records") +
             " of ERROR.LOG of no known kind");
  if (data.implausible > 0) {
    out.line("  " + plural(data.implausible, "record", "records") +
             " dated before " + std::to_string(kFirstPlausibleYear) +
             " or after today, left out of the days:");
    for (const ImplausibleDate& odd : data.implausible_samples)
      out.line("    " + shown(odd.file, 50) + ":" + std::to_string(odd.line_number) + ": " +
               odd.date);
  }
}

void write_areas(Writer& out, const ReportData& data) {
  if (!data.areas_known) return;
  // The heading is also the column header: its names end at columns 38, 50 and 63, as do the
  // numbers below (2 + 24 + 12, then 12, then 13). Change a width in both places.
  out.heading("Configured areas              listings  none found  substituted");
  if (data.areas.empty()) out.line("  (none)");
  for (const AreaRow& area : data.areas)
    out.line("  " + padded(shown(area.name, 24), 24) + right(area.listings, 12) +
             right(area.none_found, 12) + right(area.substituted, 13) +
             (area.listings == 0 ? "  never asked" : ""));
}

void write_days(Writer& out, const ReportData& data) {
  // The maximum has to be known before the first line, since all bars share its scale.
  uint64_t most = 0;
  for (const ReportDay& day : data.days) most = std::max(most, day.counts.total());
  char average[32];
  std::snprintf(average, sizeof average, "%.1f", requests_a_day(data));
  out.line();
  // The total counts records, the average only those that belong to a day, so one cannot be worked
  // out from the other.
  out.line("Requests: " + std::to_string(data.records) + " in all, " + average + " a day");
  out.heading("Requests per day");
  if (data.days.empty()) out.line("  (none)");
  for (const ReportDay& day : data.days)
    out.line("  " + iso_date(day.day) + " " + std::string(weekday(day.day)) +
             right(day.counts.total(), 8) + " " + bar(day.counts.total(), most));
}

void write_kinds(Writer& out, const ReportData& data) {
  out.heading("By kind");
  for (RequestKind kind : kAllKinds) {
    // The enumerator's value is the index into the counts, while `kAllKinds` sets the order of the
    // lines. Kinds with no request are listed too.
    uint64_t count = data.kinds.kinds[static_cast<size_t>(kind)];
    out.line("  " + padded(std::string(kind_label(kind)), kKeyWidth) + right(count, 8) +
             percent(count, data.records));
  }
  out.heading("By outcome");
  if (data.outcomes.empty()) out.line("  (none)");
  for (const Counted& outcome : data.outcomes)
    out.line("  " + padded(shown(outcome.first, kKeyWidth), kKeyWidth) + right(outcome.second, 8) +
             percent(outcome.second, data.records));
}

// The hours with the most requests, the busiest first.
void write_hours(Writer& out, const ReportData& data, size_t top) {
  std::vector<size_t> order;
  for (size_t hour = 0; hour < data.hours.size(); ++hour)
    if (data.hours[hour] > 0) order.push_back(hour);
  // Stable, so hours with equal counts stay in clock order: 09 comes before 14 when both have 5.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return data.hours[a] > data.hours[b]; });
  // Cut only after sorting, so that the hours dropped are the least busy ones.
  if (order.size() > top) order.resize(top);
  out.heading("Busiest hours");
  if (order.empty()) out.line("  (none)");
  const uint64_t most = order.empty() ? 0 : data.hours[order.front()];
  for (size_t hour : order) {
    char label[16];
    std::snprintf(label, sizeof label, "%02zu:00-%02zu:59", hour, hour);
    out.line("  " + std::string(label) + right(data.hours[hour], 8) + " " +
             bar(data.hours[hour], most));
  }
}

void write_odd_lines(Writer& out, const ReportData& data) {
  if (data.odd_lines == 0) return;
  // With 120 such lines and 20 samples kept, the heading ends in "(the first 20 of 120)".
  out.heading("Lines that are no record" +
              (data.odd_lines > data.odd_samples.size()
                   ? " (the first " + std::to_string(data.odd_samples.size()) + " of " +
                         std::to_string(data.odd_lines) + ")"
                   : std::string()));
  // The heading with its count still stands; only the texts are withheld.
  if (data.no_calls) {
    out.line("  (not shown: they may hold call signs)");
    return;
  }
  for (const OddLine& odd : data.odd_samples) {
    std::string place = shown(odd.file, 40) + ":" + std::to_string(odd.line_number) + ": ";
    std::string length =
        odd.length > odd.text.size() ? " (" + std::to_string(odd.length) + " bytes)" : "";
    // Place and length come off the 78 columns first: a place of 20 and " (500 bytes)" of 12 leave
    // 46 for the text.
    out.line("  " + place +
             shown(odd.text, std::max<size_t>(78 - place.size() - length.size(), 8)) + length);
  }
}

}  // namespace

// `top` is needed only for the hours, which arrive as all 24 counts; the other top lists were cut
// by `settle_report` and `unfound_phrases`.
std::string text_report(const ReportData& data, size_t top) {
  Writer out;
  write_period(out, data);
  write_went_wrong(out, data);
  write_days(out, data);
  write_kinds(out, data);
  out.counted_list("Areas most listed", data.areas_listed);
  out.counted_list("Areas asked for that do not exist", data.unknown_areas);
  out.counted_list("Search phrases most asked", data.phrases);
  // An unchecked list is empty as well, and "(none)" would then claim that every phrase finds
  // something.
  if (data.unfound_phrases.checked) {
    const UnfoundPhrases& unfound = data.unfound_phrases;
    out.counted_list("Search phrases that find nothing in today's index files", unfound.list);
    if (unfound.tried < unfound.asked)
      out.line("  (the " + std::to_string(unfound.tried) + " most asked of " +
               std::to_string(unfound.asked) + " phrases searched for)");
  } else {
    out.heading("Search phrases that find nothing");
    out.line("  (not checked: start vandrel-report in the installation's folder)");
  }
  out.counted_list("Listings that found nothing (area and pattern)", data.listings_none);
  write_areas(out, data);
  write_hours(out, data, top);
  if (!data.no_calls) {
    out.counted_list("Requesters most seen", data.requesters);
    out.counted_list("Home BBSes most seen", data.home_bbses);
  }
  write_odd_lines(out, data);
  return out.take();
}

}  // namespace vandrel::report
