/*
 * Builds the report's figures into the text of one JSON object by joining strings, without a JSON
 * library. The entry point appends the members one after another, taking nested lists and objects
 * as finished text from the helpers; the figures are read and never changed. Texts from the data
 * pass through one quoting helper, which keeps the result valid whatever bytes a log held. Null
 * stands for what is not known, was not checked or is withheld, as distinct from zero or an empty
 * list.
 */
#include "report/json_report.h"

#include <cstdio>

#include "platform/error.h"
#include "report/calendar.h"

namespace vandrel::report {
namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, byte E9 would be negative without this: it would print as ffffffe9,
    // too long for the escape buffer.
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 32 || byte >= 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string date_or_null(const std::optional<int64_t>& day) {
  return day ? quoted(iso_date(*day)) : "null";
}

// A list of {"<key>": text, "count": n} objects, one to a line.
std::string counted(std::string_view key, const std::vector<Counted>& list, std::string_view indent) {
  if (list.empty()) return "[]";
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    // The comma goes ahead of each entry but the first, since JSON allows none after the last.
    out += i == 0 ? "\n" : ",\n";
    out += std::string(indent) + "  {" + quoted(key) + ": " + quoted(list[i].first) +
           ", \"count\": " + std::to_string(list[i].second) + "}";
  }
  out += "\n" + std::string(indent) + "]";
  return out;
}

// Returns the members without braces, so that a day can carry them beside its date and total. The
// enum's value is the index into counts.kinds, so the two must stay in step.
std::string kinds_object(const DayCounts& counts) {
  std::string out;
  for (RequestKind kind : kAllKinds) {
    if (!out.empty()) out += ", ";
    out += quoted(kind_key(kind)) + ": " + std::to_string(counts.kinds[static_cast<size_t>(kind)]);
  }
  return out;
}

// There is no default case, so a compiler can warn about a new kind; until that kind has its own
// case it gets the key of the last return.
std::string_view event_kind(ErrorEventKind kind) {
  switch (kind) {
    case ErrorEventKind::kAbort: return "abort";
    case ErrorEventKind::kRepair: return "repair";
    case ErrorEventKind::kCallbookSilent: break;
  }
  return "callbook_not_answering";
}

// error_log_read tells zeros counted in an error log from zeros because none was opened; read_log
// sets that flag before it reads the first line.
std::string went_wrong(const ReportData& data) {
  const ErrorFigures& errors = data.errors;
  std::string out = "{\"error_log_read\": " + std::string(errors.read_any ? "true" : "false") +
                    ", \"aborts\": " + std::to_string(errors.aborts) +
                    ", \"repairs\": " + std::to_string(errors.repairs) +
                    ", \"callbook_not_answering\": " + std::to_string(errors.notices) +
                    ", \"requests_without_name\": " + std::to_string(errors.unnamed_requests) +
                    ", \"unreadable_records\": " + std::to_string(errors.unreadable) +
                    ",\n    \"aborts_by_number\": [";
  // Besides placing the commas, the flag shows after the loop whether anything was written: still
  // true, it closes the list as [].
  bool first = true;
  for (const auto& [number, group] : errors.abort_groups) {
    out += first ? "\n" : ",\n";
    first = false;
    // Number 0 is written as null and so is its condition, without asking error_condition about
    // it.
    out += "      {\"number\": " + (number == 0 ? std::string("null") : std::to_string(number)) +
           ", \"condition\": " +
           (number == 0 ? std::string("null") : quoted(error_condition(number))) +
           ", \"message\": " + quoted(group.message) + ", \"count\": " +
           std::to_string(group.count) + ", \"last\": " +
           (group.last.empty() ? std::string("null") : quoted(group.last)) + "}";
  }
  out += first ? "]" : "\n    ]";
  out += ",\n    \"latest\": [";
  first = true;
  for (const ErrorEvent& event : errors.latest) {
    out += first ? "\n" : ",\n";
    first = false;
    out += "      {\"kind\": " + quoted(event_kind(event.kind)) + ", \"when\": " +
           (event.when.empty() ? std::string("null") : quoted(event.when));
    // The members depend on the kind: an abort has a number and a text, a repair a text alone, a
    // silent callbook a count in place of the text.
    if (event.kind == ErrorEventKind::kAbort)
      out += ", \"number\": " + (event.number == 0 ? std::string("null")
                                                    : std::to_string(event.number));
    if (event.kind == ErrorEventKind::kCallbookSilent)
      out += ", \"requests_without_name\": " + std::to_string(event.requests);
    else
      out += ", \"text\": " + quoted(event.text);
    out += "}";
  }
  out += first ? "]" : "\n    ]";
  out += ",\n    \"warnings\": [";
  for (size_t i = 0; i < data.warnings.size(); ++i)
    out += (i == 0 ? "" : ", ") + quoted(data.warnings[i]);
  out += "],\n    \"implausible_dates\": " + std::to_string(data.implausible) +
         ", \"implausible_samples\": [";
  for (size_t i = 0; i < data.implausible_samples.size(); ++i) {
    const ImplausibleDate& odd = data.implausible_samples[i];
    out += (i == 0 ? "" : ", ") + std::string("{\"file\": ") + quoted(odd.file) +
           ", \"line\": " + std::to_string(odd.line_number) + ", \"date\": " +
           quoted(odd.date) + "}";
  }
  return out + "]}";
}

std::string areas(const ReportData& data) {
  // Null says the areas are not known; [] says they are known and there are none.
  if (!data.areas_known) return "null";
  if (data.areas.empty()) return "[]";
  std::string out = "[";
  for (size_t i = 0; i < data.areas.size(); ++i) {
    const AreaRow& area = data.areas[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"area\": " + quoted(area.name) + ", \"description\": " +
           quoted(area.description) + ", \"listings\": " + std::to_string(area.listings) +
           ", \"none_found\": " + std::to_string(area.none_found) +
           ", \"substituted\": " + std::to_string(area.substituted) + "}";
  }
  return out + "\n  ]";
}

}  // namespace

std::string json_report(const ReportData& data) {
  std::string out = "{\n";
  // A member ends in a comma unless last is set, so just the final call may pass true; a member
  // added after that one would break the JSON.
  auto member = [&out](std::string_view name, const std::string& value, bool last = false) {
    out += "  " + quoted(name) + ": " + value + (last ? "\n" : ",\n");
  };
  // The period runs from the front to the back of the days, so they must be in date order. Without
  // days both ends are null.
  std::string period = "{\"first\": " +
                       (data.days.empty() ? "null" : quoted(iso_date(data.days.front().day))) +
                       ", \"last\": " +
                       (data.days.empty() ? "null" : quoted(iso_date(data.days.back().day))) +
                       ", \"days\": " + std::to_string(period_days(data)) + "}";
  member("generated_at", quoted(data.generated_at));
  member("period", period);
  member("dates_asked", "{\"since\": " + date_or_null(data.since) +
                            ", \"until\": " + date_or_null(data.until) + "}");

  std::string files = "[";
  for (size_t i = 0; i < data.files.size(); ++i) {
    const FileSummary& file = data.files[i];
    files += (i == 0 ? "\n" : ",\n");
    files += "    {\"path\": " + quoted(file.path) + ", \"records\": " +
             std::to_string(file.records) + ", \"odd_lines\": " + std::to_string(file.odd_lines) +
             ", \"problem\": " + (file.problem.empty() ? "null" : quoted(file.problem)) + "}";
  }
  files += data.files.empty() ? "]" : "\n  ]";
  member("files", files);
  member("requests", std::to_string(data.records));
  member("odd_lines", std::to_string(data.odd_lines));
  member("texts_not_listed", std::to_string(data.texts_not_kept));
  member("what_went_wrong", went_wrong(data));

  std::string odd = "[";
  for (size_t i = 0; i < data.odd_samples.size(); ++i) {
    const OddLine& line = data.odd_samples[i];
    odd += (i == 0 ? "\n" : ",\n");
    // With no_calls set the text is withheld, as a raw line may hold a call; file, line number and
    // length still let a user find it.
    odd += "    {\"file\": " + quoted(line.file) + ", \"line\": " +
           std::to_string(line.line_number) + ", \"length\": " + std::to_string(line.length) +
           ", \"text\": " + (data.no_calls ? std::string("null") : quoted(line.text)) + "}";
  }
  odd += data.odd_samples.empty() ? "]" : "\n  ]";
  member("odd_line_samples", odd);

  std::string days = "[";
  for (size_t i = 0; i < data.days.size(); ++i) {
    const ReportDay& day = data.days[i];
    days += (i == 0 ? "\n" : ",\n");
    days += "    {\"date\": " + quoted(iso_date(day.day)) +
            ", \"requests\": " + std::to_string(day.counts.total()) + ", " +
            kinds_object(day.counts) + "}";
  }
  days += data.days.empty() ? "]" : "\n  ]";
  member("per_day", days);
  member("kinds", "{" + kinds_object(data.kinds) + "}");
  member("outcomes", counted("outcome", data.outcomes, "  "));

  std::string hours = "[";
  // The position in the list is the hour, so an hour without requests must stay in as 0.
  for (size_t hour = 0; hour < data.hours.size(); ++hour)
    hours += (hour == 0 ? "" : ", ") + std::to_string(data.hours[hour]);
  member("hours", hours + "]");
  member("areas_listed", counted("area", data.areas_listed, "  "));
  member("unknown_areas", counted("area", data.unknown_areas, "  "));
  member("search_phrases", counted("phrase", data.phrases, "  "));
  // Null means the phrases were not checked at all; an empty list means they were and none is
  // reported as finding nothing.
  member("phrases_finding_nothing",
         data.unfound_phrases.checked ? counted("phrase", data.unfound_phrases.list, "  ")
                                      : std::string("null"));
  // Of the different phrases asked, how many the index files were searched for.
  member("phrases_searched",
         data.unfound_phrases.checked
             ? "{\"asked\": " + std::to_string(data.unfound_phrases.asked) +
                   ", \"searched\": " + std::to_string(data.unfound_phrases.tried) + "}"
             : std::string("null"));
  member("listings_finding_nothing", counted("listing", data.listings_none, "  "));
  member("areas", areas(data));
  // The key stays when calls are withheld, so that the document has the same members either way.
  member("requesters", data.no_calls ? std::string("null") : counted("call", data.requesters, "  "));
  member("home_bbses", data.no_calls ? std::string("null") : counted("bbs", data.home_bbses, "  "),
         true);
  out += "}\n";
  return out;
}

}  // namespace vandrel::report
