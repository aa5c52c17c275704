/*
 * Turns counts and import records into plain text whose lines each end in a line feed, the mark at
 * which the server splits its figures before writing them. The callbook's figures are read from
 * the store at each call, while those on lookups come from counts the caller keeps.
 */
#include "callbookd/figures.h"

#include <cstdio>

namespace vandrel::callbook {

std::string utc_text(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // Rounds towards the past, so a moment before 1970 still falls in its own day and leaves a time
  // of day that is not negative.
  auto day = floor<days>(moment);
  year_month_day date{day};
  hh_mm_ss time{floor<seconds>(moment - day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02lld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

std::string callbook_figures(CallbookStore& store, const std::string& db) {
  Held held = store.held();
  std::string text = db + ": " + std::to_string(held.calls) + " calls held, " +
                     std::to_string(held.named) + " of them with a name\n";
  std::vector<ImportRecord> last = store.last_import();
  // The heading below is taken from the first record, so an empty list must end here.
  if (last.empty()) return text + "last import: none recorded\n";
  text += "last import: " + last.front().time + " UTC, " +
          (last.front().replaced ? "replaced" : "merged") + " (import " +
          std::to_string(last.front().run) + ")\n";
  for (const ImportRecord& file : last) {
    text += "  " + file.file + " (" + file.format + "): " + std::to_string(file.rows) + " rows\n";
  }
  return text;
}

std::string lookup_figures(const LookupCounts& counts) {
  return "since " + utc_text(counts.since) + " UTC: " + std::to_string(counts.lookups) +
         " lookups, " + std::to_string(counts.hits) + " hits, " + std::to_string(counts.misses) +
         " misses\n";
}

}  // namespace vandrel::callbook
