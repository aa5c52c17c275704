/*
 * Builds the activity report as one HTML page held in a string. Small helpers return pieces of
 * markup, the section builders join them, and html_report() sets the sections in page order, with
 * the account of what went wrong near the top or near the end. The charts are inline SVG whose
 * sizes are worked out here from the counts. section(), figure() and note() put their arguments
 * into the page as markup, so text from a log has to go through escaped() or fitted() before it
 * reaches them.
 */
#include "report/html_report.h"

#include <algorithm>
#include <cstdio>

#include "platform/error.h"
#include "report/calendar.h"

namespace vandrel::report {
namespace {

// Indexed by the value of a RequestKind, in the legend and in the day chart alike. A kind whose
// value is 5 or more would read past the end, so a new kind needs its colour here.
constexpr const char* kKindColours[] = {"#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#e15759"};
constexpr const char* kBarColour = "#4e79a7";

// Some sizes here are tied to the code below. glyph_width() counts on the 12px of svg text. The
// left margin of .plot and .dates is the same 2.6rem, so that dates stand under their bars, and
// .yaxis hangs in that margin by the same offset. The .wide rule hides every second date of the
// day chart in a narrow window.
constexpr std::string_view kStyle = R"(
body{font-family:system-ui,-apple-system,"Segoe UI",Helvetica,Arial,sans-serif;margin:0 auto;
 max-width:60rem;padding:1rem;color:#222;background:#fff;line-height:1.35}
h1{font-size:1.5rem;margin:.2rem 0}h2{font-size:1.1rem;margin:1.4rem 0 .4rem;
 border-bottom:1px solid #ccc}
.figures{display:flex;flex-wrap:wrap;gap:.6rem;margin:.8rem 0}
.figure{border:1px solid #ccc;border-radius:.3rem;padding:.4rem .8rem;min-width:7rem}
.figure b{display:block;font-size:1.4rem}
.grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(24rem,1fr));gap:0 1.5rem}
svg{width:100%;height:auto;display:block}svg text{font-size:12px;fill:#222}
.legend span{display:inline-block;margin-right:1rem}.legend i{display:inline-block;width:.8rem;
 height:.8rem;margin-right:.3rem;vertical-align:middle}
.note{color:#555;font-size:.9rem}code{font-size:.85rem;word-break:break-all}
body{overflow-wrap:anywhere}.wrong{border:2px solid #e15759;border-radius:.3rem;padding:0 .8rem .6rem}
.wrong h2{border:0}.plot{position:relative;height:12rem;margin-left:2.6rem}
.plot svg{width:100%;height:100%}.yaxis{position:absolute;left:-2.6rem;width:2.3rem;
 text-align:right;font-size:.8rem}.dates{position:relative;height:1.3rem;margin-left:2.6rem;
 font-size:.8rem}.dates span{position:absolute;top:.1rem;white-space:nowrap}
table{border-collapse:collapse;width:100%}td,th{padding:.15rem .4rem;border-bottom:1px solid #ddd;
 vertical-align:top}td.n,th.n{text-align:right}th{text-align:left;font-size:.9rem}
td small{color:#555}.never{color:#b00}th,td.n,td.when{white-space:nowrap;overflow-wrap:normal}
@media (max-width:30rem){.grid{grid-template-columns:1fr}body{padding:.5rem}.wide{display:none}}
@media print{body{max-width:none;padding:0}section{break-inside:avoid}
 .figure{border-color:#888}}
)";

// Text for the page: markup characters escaped, control characters shown
// as "." (they have no place in a page), other bytes unchanged.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: {
        // Where char is signed, a byte of 128 or more is negative and would pass for a control
        // character: 0xE9 would be -23, below 32, and turn into ".". The cast keeps such letters.
        unsigned char byte = static_cast<unsigned char>(c);
        out += (byte < 32 || byte == 127) ? '.' : c;
      }
    }
  }
  return out;
}

// The width of a character at the charts' 12 px, a little more than common
// sans-serif faces give it, so that an estimate never falls short.
double glyph_width(char c) {
  // Estimates by class of character; digits, most small letters and bytes past ASCII take the last
  // value. "Wi.x" comes to 11.5 + 3.8 + 3.8 + 7.2 = 26.3.
  if (c == 'M' || c == 'W' || c == 'm' || c == 'w' || c == '@' || c == '%') return 11.5;
  if (c >= 'A' && c <= 'Z') return 9;
  if (c == 'i' || c == 'l' || c == 'j' || c == '.' || c == ',' || c == '\'' || c == '|' ||
      c == ':' || c == ';' || c == '!' || c == ' ')
    return 3.8;
  return 7.2;
}

// A label for the page that fits `width` units of a chart: cut, with an
// ellipsis, where its characters would run on under the bars.
std::string fitted(std::string_view text, double width) {
  // Measures and cuts the raw text and escapes afterwards, since "&amp;" is one character on the
  // page and a cut inside it would break the markup.
  double used = 0;
  for (size_t i = 0; i < text.size(); ++i) used += glyph_width(text[i]);
  if (used <= width) return escaped(text);
  constexpr double kEllipsis = 12;
  used = 0;
  size_t keep = 0;
  // Room for the ellipsis is kept at each step. With a width of 164, 23 letters of 7.2 need 165.6
  // and do not fit; 21 of them stay, as 151.2 + 12 is 163.2 and one more would pass the limit.
  while (keep < text.size() && used + glyph_width(text[keep]) + kEllipsis <= width)
    used += glyph_width(text[keep++]);
  return escaped(text.substr(0, keep)) + "&#8230;";
}

std::string number(double value) {
  char text[32];
  // One decimal, for coordinates as well as for figures that are read. The decimal sign is that of
  // the current C locale, and SVG and CSS need a dot there.
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// One bar per entry, its label on the left and its count after it.
std::string bar_chart(std::string_view id, const std::vector<Counted>& list,
                      std::string_view colour = kBarColour) {
  if (list.empty()) return "<p class=\"note\">None.</p>\n";
  // In units of the 400 wide viewBox below: labels from 0, bars from 170 to at most 350, and the
  // count 5 after its bar, which leaves 45 for the digits beside the longest one. A change to one
  // of these has to leave room for the others.
  constexpr int kRow = 22;
  constexpr int kLabelWidth = 170;
  constexpr int kBarSpace = 180;
  // Starts at 1 so that a list of zero counts does not divide by zero.
  uint64_t most = 1;
  for (const Counted& entry : list) most = std::max(most, entry.second);
  int height = static_cast<int>(list.size()) * kRow + 4;
  std::string svg = "<svg id=\"" + std::string(id) + "\" viewBox=\"0 0 400 " +
                    std::to_string(height) + "\" role=\"img\">\n";
  for (size_t i = 0; i < list.size(); ++i) {
    const Counted& entry = list[i];
    const std::string label = entry.first.empty() ? "(empty)" : entry.first;
    // The largest count gets the full 180 units and the others their share: beside a count of 100,
    // one of 50 gets 90. The lower bound of 1 keeps a tiny count visible, and gives a zero count a
    // sliver too.
    double width = std::max(1.0, static_cast<double>(entry.second) * kBarSpace / most);
    int y = static_cast<int>(i) * kRow + 2;
    // The 6 units taken off keep a gap between a full label and the bar.
    svg += "<text x=\"0\" y=\"" + std::to_string(y + 15) + "\">" +
           fitted(label, kLabelWidth - 6) + "</text>";
    // The tooltip carries the whole label, which the text beside the bar may show cut.
    svg += "<rect class=\"bar\" x=\"" + std::to_string(kLabelWidth) + "\" y=\"" +
           std::to_string(y + 3) + "\" width=\"" + number(width) + "\" height=\"16\" fill=\"" +
           std::string(colour) + "\"><title>" + escaped(label) + ": " +
           std::to_string(entry.second) + "</title></rect>";
    svg += "<text x=\"" + number(kLabelWidth + width + 5) + "\" y=\"" + std::to_string(y + 15) +
           "\">" + std::to_string(entry.second) + "</text>\n";
  }
  return svg + "</svg>\n";
}

std::string legend() {
  std::string out = "<p class=\"legend\">";
  for (RequestKind kind : kAllKinds)
    out += "<span><i style=\"background:" +
           std::string(kKindColours[static_cast<size_t>(kind)]) + "\"></i>" +
           std::string(kind_label(kind)) + "</span>";
  return out + "</p>\n";
}

// Requests per day, each day's bar stacked by kind. The bars stretch to
// the width of the page; the axis and the dates are text of the page, so
// that they read at their size in a narrow window too.
std::string day_chart(const ReportData& data) {
  // The code below needs at least one day: it divides by their number, and takes 1 from it, which
  // would wrap round at zero.
  if (data.days.empty()) return "<p class=\"note\">No request.</p>\n";
  // The same 800 and 200 stand as literals in the viewBox and the base line below, and have to
  // change with these.
  constexpr double kWidth = 800;
  constexpr double kHeight = 200;
  uint64_t most = 1;
  for (const ReportDay& day : data.days) most = std::max(most, day.counts.total());
  const double slot = kWidth / static_cast<double>(data.days.size());
  // Bars 4 units wide or less, from 200 days on, stand without a gap, which would eat too much of
  // them. With 20 days a slot is 40 units, 6 of them gap, half on each side.
  const double gap = slot > 4 ? slot * 0.15 : 0;
  std::string out = "<div class=\"plot\"><span class=\"yaxis\" style=\"top:0\">" +
                    std::to_string(most) +
                    "</span><span class=\"yaxis\" style=\"bottom:0\">0</span>\n"
                    "<svg id=\"per-day\" viewBox=\"0 0 800 200\" preserveAspectRatio=\"none\" "
                    "role=\"img\" aria-label=\"Requests per day\">\n"
                    "<line x1=\"0\" y1=\"200\" x2=\"800\" y2=\"200\" stroke=\"#888\"/>\n";
  for (size_t i = 0; i < data.days.size(); ++i) {
    const ReportDay& day = data.days[i];
    double x = slot * static_cast<double>(i) + gap / 2;
    // SVG's y grows downwards, so the stack starts at 200 and climbs by taking heights off. With a
    // highest day of 10, kinds of 4 and 1 get heights 80 and 20, and their tops lie at 120 and
    // 100.
    double bottom = kHeight;
    for (RequestKind kind : kAllKinds) {
      uint64_t count = day.counts.kinds[static_cast<size_t>(kind)];
      if (count == 0) continue;
      double height = kHeight * static_cast<double>(count) / static_cast<double>(most);
      bottom -= height;
      out += "<rect class=\"bar\" x=\"" + number(x) + "\" y=\"" + number(bottom) +
             "\" width=\"" + number(slot - gap) + "\" height=\"" + number(height) +
             "\" fill=\"" + kKindColours[static_cast<size_t>(kind)] + "\"><title>" +
             iso_date(day.day) + " " + std::string(kind_label(kind)) + ": " +
             std::to_string(count) + "</title></rect>";
    }
    out += "\n";
  }
  out += "</svg></div>\n<div class=\"dates\">";
  // The first and the last day at the ends, three between them in a wide
  // window and one in a narrow one.
  const size_t days = data.days.size();
  // No day has this index, so the first date is not taken for a repeat.
  size_t shown_before = SIZE_MAX;
  for (size_t quarter = 0; quarter <= 4; ++quarter) {
    // Spreads five dates evenly by whole-number division: 10 days give the indexes 0, 2, 4, 6 and
    // 9. Few days give repeats, as 2 days give 0, 0, 0, 0 and 1. Since the index does not fall
    // from one round to the next, comparing with the last one shown is enough to skip them.
    size_t i = (days - 1) * quarter / 4;
    if (i == shown_before) continue;
    shown_before = i;
    // The middle of the day's slot as a share of the width: index 4 of 10 days lies at 45%. A
    // percentage follows the stretched chart at any window width.
    double centre = 100.0 * (static_cast<double>(i) + 0.5) / static_cast<double>(days);
    // The end dates are pinned to the edges, since centred on their bars they could stick out of
    // the chart. The ones between are moved back by half their own width to sit centred.
    std::string place = quarter == 0   ? "left:0"
                        : quarter == 4 ? "right:0"
                                       : "left:" + number(centre) + "%;transform:translateX(-50%)";
    out += "<span" + std::string(quarter % 2 == 1 ? " class=\"wide\"" : "") + " style=\"" +
           place + "\">" + iso_date(data.days[i].day) + "</span>";
  }
  return out + "</div>\n";
}

// A count in at most four characters, for the hours chart's columns.
std::string short_count(uint64_t count) {
  if (count < 1000) return std::to_string(count);
  // One decimal below ten thousand, so 1234 gives "1.2k". From there on the division drops the
  // rest instead of rounding: 45678 gives "45k" and 2500000 gives "2M".
  if (count < 10000) return number(static_cast<double>(count) / 1000) + "k";
  if (count < 1000000) return std::to_string(count / 1000) + "k";
  return std::to_string(count / 1000000) + "M";
}

// Requests by hour of the day, 24 columns with their counts over them.
std::string hour_chart(const ReportData& data) {
  // At least 1, so that a report without requests draws empty columns and does not divide by zero.
  uint64_t most = std::max<uint64_t>(1, *std::max_element(data.hours.begin(), data.hours.end()));
  constexpr double kLeft = 22;
  // 378 units for 24 hours make 15.75 a column. The 22 of kLeft is repeated in the axis lines
  // below and has to change with them.
  constexpr double kColumn = (400 - kLeft) / 24;
  std::string svg =
      "<svg id=\"hours\" viewBox=\"0 0 400 160\" role=\"img\" aria-label=\"Requests by hour\">\n"
      "<line x1=\"22\" y1=\"135\" x2=\"400\" y2=\"135\" stroke=\"#888\"/>"
      "<line x1=\"22\" y1=\"20\" x2=\"22\" y2=\"135\" stroke=\"#888\"/>"
      "<text x=\"19\" y=\"24\" text-anchor=\"end\" font-size=\"9\">" + short_count(most) +
      "</text><text x=\"19\" y=\"135\" text-anchor=\"end\" font-size=\"9\">0</text>\n";
  for (size_t hour = 0; hour < 24; ++hour) {
    const uint64_t count = data.hours[hour];
    // The busiest hour gets 110 of the 115 units between the axis ends, so its top lies at 25 and
    // its count just above, at 22. An hour with few requests still gets 1 unit, and an hour with
    // none gets no height.
    double height = std::max(count > 0 ? 1.0 : 0.0, 110.0 * static_cast<double>(count) / most);
    // 1.5 units free on each side of a bar, which is why its width is the column less 3. Hour 12
    // starts at 22 + 189 + 1.5 = 212.5.
    double x = kLeft + kColumn * static_cast<double>(hour) + 1.5;
    svg += "<rect class=\"bar\" x=\"" + number(x) + "\" y=\"" + number(135 - height) +
           "\" width=\"" + number(kColumn - 3) + "\" height=\"" + number(height) + "\" fill=\"" +
           kBarColour + "\"><title>" + std::to_string(hour) + ":00-" + std::to_string(hour) +
           ":59: " + std::to_string(count) + "</title></rect>";
    if (count > 0)
      svg += "<text x=\"" + number(x + (kColumn - 3) / 2) + "\" y=\"" + number(132 - height) +
             "\" text-anchor=\"middle\" font-size=\"8\">" + short_count(count) + "</text>";
    // Only every third hour is named, as a label for each would run into the next.
    if (hour % 3 == 0)
      svg += "<text x=\"" + number(x + (kColumn - 3) / 2) +
             "\" y=\"152\" text-anchor=\"middle\">" + std::to_string(hour) + "h</text>";
    svg += "\n";
  }
  return svg + "</svg>\n";
}

std::string section(std::string_view title, const std::string& body) {
  return "<section><h2>" + std::string(title) + "</h2>\n" + body + "</section>\n";
}

std::string figure(std::string_view label, const std::string& value) {
  return "<div class=\"figure\"><b>" + value + "</b>" + std::string(label) + "</div>";
}

// Keeps kinds with a count of zero, so the chart shows the same rows in the same order in any
// report.
std::vector<Counted> kind_list(const ReportData& data) {
  std::vector<Counted> list;
  for (RequestKind kind : kAllKinds)
    list.emplace_back(std::string(kind_label(kind)), data.kinds.kinds[static_cast<size_t>(kind)]);
  return list;
}

// Takes the first and last entries as the ends of the period, so data.days has to be in order of
// date.
std::string period_text(const ReportData& data) {
  if (data.days.empty()) return "no request";
  return iso_date(data.days.front().day) + " to " + iso_date(data.days.back().day);
}

std::string unfound_section(const ReportData& data) {
  const UnfoundPhrases& unfound = data.unfound_phrases;
  // Told apart from an empty list, for which bar_chart() would write "None." as if the search had
  // been made.
  if (!unfound.checked)
    return section("Search phrases that find nothing",
                   "<p class=\"note\">Not checked: the index files are searched when "
                   "vandrel-report is started in the installation's folder.</p>\n");
  std::string note = "<p class=\"note\">Searched for in the index files as they are today, "
                     "not as they were when the phrase was asked";
  // Says so when only part of the phrases was searched, so that a phrase missing from the chart is
  // not read as one that finds something.
  if (unfound.tried < unfound.asked)
    note += " (the " + std::to_string(unfound.tried) + " most asked of " +
            std::to_string(unfound.asked) + " phrases searched)";
  note += ".</p>\n";
  return section("Search phrases that find nothing",
                 note + bar_chart("unfound-phrases", unfound.list, "#e15759"));
}

// Zero takes the plural form, as in "0 records". The result goes into markup as it is, so the
// words given have to be fixed text.
std::string plural(uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string note(std::string_view text) {
  return "<p class=\"note\">" + std::string(text) + "</p>\n";
}

std::string files_section(const ReportData& data) {
  std::string body = "<ul>\n";
  for (const FileSummary& file : data.files) {
    // The last branch of the conditional runs to the closing bracket, so the count of odd lines
    // belongs to activity logs only; an ERROR.LOG gets its number of records alone.
    body += "<li><code>" + escaped(file.path) + "</code>: " +
            (file.error_log ? plural(file.records, "record of ERROR.LOG", "records of ERROR.LOG")
                            : plural(file.records, "record", "records") + ", " +
                                  plural(file.odd_lines, "line that is no record",
                                         "lines that are no record"));
    if (!file.problem.empty()) body += "; <b>" + escaped(file.problem) + "</b>";
    body += "</li>\n";
  }
  body += "</ul>\n";
  if (data.texts_not_kept > 0)
    body += note(std::to_string(data.texts_not_kept) + " texts past " + std::to_string(kMaxKeys) +
                 " different ones of a list are in no list.");
  // The samples quote log lines word for word, so no_calls leaves them out along with the lists of
  // requesters and home BBSes.
  if (!data.odd_samples.empty() && !data.no_calls) {
    body += "<p>Lines that are no record" +
            std::string(data.odd_lines > data.odd_samples.size() ? " (the first ones)" : "") +
            ":</p>\n<ul>\n";
    for (const OddLine& odd : data.odd_samples) {
      body += "<li><code>" + escaped(odd.file) + ":" + std::to_string(odd.line_number) + ": " +
              escaped(odd.text) + "</code>";
      // A sample may hold only the start of its line; odd.length is compared with it so that the
      // reader learns how much was cut.
      if (odd.length > odd.text.size())
        body += " (the first " + std::to_string(odd.text.size()) + " of " +
                std::to_string(odd.length) + " bytes)";
      body += "</li>\n";
    }
    body += "</ul>\n";
  }
  return section("Logs read", body);
}

std::string event_row(const ErrorEvent& event) {
  std::string what;
  switch (event.kind) {
    case ErrorEventKind::kAbort:
      what = "Abort: " + escaped(event.text);
      break;
    case ErrorEventKind::kRepair:
      what = "Repair of a reply file: " + escaped(event.text);
      break;
    case ErrorEventKind::kCallbookSilent:
      what = "Callbook not answering: " +
             plural(event.requests, "request", "requests") + " without a name";
      break;
  }
  // Splits "yyyy-mm-dd hh:mm:ss" at its space into date and time. The test for an empty text has
  // to come first, because substr(11) throws on a text shorter than that.
  return "<tr><td class=\"when\">" +
         (event.when.empty() ? std::string("(no date)") : event.when.substr(0, 10) + "<br>" +
                                                              event.when.substr(11)) +
         "</td><td>" + what + "</td></tr>\n";
}

std::string went_wrong_section(const ReportData& data) {
  const ErrorFigures& errors = data.errors;
  // This plain form without the red frame is the one html_report() places near the end. It keeps a
  // log that was read and held nothing apart from no log at all.
  if (!anything_went_wrong(data))
    return section("What went wrong",
                   note(errors.read_any ? "Nothing: ERROR.LOG holds no abort, repair or notice "
                                          "for these days."
                                        : "Nothing recorded: no ERROR.LOG was read."));
  std::string body;
  for (const std::string& warning : data.warnings)
    body += "<p><b>Warning:</b> " + escaped(warning) + "</p>\n";
  // Warnings, unreadable records or wrong dates alone can bring the code here, and then a row of
  // zeros would say nothing.
  if (errors.aborts + errors.repairs + errors.notices > 0) {
    body += "<div class=\"figures\">" +
            figure(errors.aborts == 1 ? "abort" : "aborts", std::to_string(errors.aborts)) +
            figure(errors.repairs == 1 ? "repair of a reply file" : "repairs of a reply file",
                   std::to_string(errors.repairs)) +
            figure("callbook not answering", std::to_string(errors.notices)) +
            figure("requests without a name", std::to_string(errors.unnamed_requests)) +
            "</div>\n";
  }
  if (!errors.abort_groups.empty()) {
    body += "<table><tr><th>Error</th><th class=\"n\">Aborts</th><th>Last</th></tr>\n";
    // The map is ordered by number, so aborts of no known number, held under 0, come first. Within
    // the loop the name number hides the function number().
    for (const auto& [number, group] : errors.abort_groups) {
      body += "<tr><td>" +
              (number == 0 ? std::string("of no known number")
                           : std::to_string(number) + " " + std::string(error_condition(number))) +
              "<br><small>" + escaped(group.message) + "</small></td><td class=\"n\">" +
              std::to_string(group.count) + "</td><td class=\"when\">" +
              (group.last.empty() ? std::string("?") : group.last.substr(0, 10)) + "</td></tr>\n";
    }
    body += "</table>\n" +
            note("An abort ends a run before its last request; the next run answers the "
                 "requests again. ERROR.DOC tells what each number means and what to mend.");
  }
  if (!errors.latest.empty()) {
    body += "<h3>Latest records of ERROR.LOG</h3>\n<table>\n";
    // The list is kept oldest first and shown newest first.
    for (auto it = errors.latest.rbegin(); it != errors.latest.rend(); ++it) body += event_row(*it);
    body += "</table>\n" +
            note("A repair is a reply file found ending in a message cut short (a run that was "
                 "killed or lost its power) and mended; a callbook notice is a run whose "
                 "callbook stopped answering, so that greetings went without a name.");
  }
  if (errors.unreadable > 0)
    body += "<p>" + plural(errors.unreadable, "record", "records") +
            " of ERROR.LOG of no known kind.</p>\n";
  if (data.implausible > 0) {
    body += "<p>" + plural(data.implausible, "record", "records") + " dated before " +
            std::to_string(kFirstPlausibleYear) +
            " or after today (a clock that lost its setting), left out of the days:</p>\n<ul>\n";
    for (const ImplausibleDate& odd : data.implausible_samples)
      body += "<li><code>" + escaped(odd.file) + ":" + std::to_string(odd.line_number) +
              "</code>: " + odd.date + "</li>\n";
    body += "</ul>\n";
  }
  // Written out instead of calling section(), which has no way to set the class that draws the
  // frame.
  return "<section class=\"wrong\"><h2>What went wrong</h2>\n" + body + "</section>\n";
}

std::string areas_section(const ReportData& data) {
  // An unknown setup is told apart from one without areas, which gives a table with only its
  // heading.
  if (!data.areas_known)
    return section("Configured areas",
                   note("Not known: start vandrel-report in the installation's folder or name "
                        "its setup file with --setup."));
  std::string body =
      "<table id=\"areas-table\"><tr><th>Area</th><th class=\"n\">Listings</th>"
      "<th class=\"n\">None found</th><th class=\"n\">Substituted</th></tr>\n";
  // Areas without a listing stay in the table and are marked, since showing what nobody asks for
  // is part of its use.
  for (const AreaRow& area : data.areas) {
    body += "<tr><td>" + escaped(area.name) +
            (area.listings == 0 ? " <span class=\"never\">never asked for</span>" : "") +
            "<br><small>" + escaped(area.description) + "</small></td><td class=\"n\">" +
            std::to_string(area.listings) + "</td><td class=\"n\">" +
            std::to_string(area.none_found) + "</td><td class=\"n\">" +
            std::to_string(area.substituted) + "</td></tr>\n";
  }
  body += "</table>\n";
  return section("Configured areas",
                 body + note("Every area of the setup file, with the listings asked of it. None "
                             "found: a listing whose pattern matched no file. Substituted: the "
                             "area's index file was sent for a listing too long."));
}

}  // namespace

std::string html_report(const ReportData& data) {
  // The charset is a single-byte one because escaped() passes bytes past ASCII through unchanged,
  // and these need not form valid UTF-8. The policy blocks scripts and anything loaded from
  // elsewhere; 'unsafe-inline' is needed for the style block and for the style attributes that
  // place dates and colour the legend.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"iso-8859-1\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n<title>Vandrel activity, " +
      period_text(data) + "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>Vandrel activity</h1>\n<p>" + period_text(data);
  if (!data.days.empty())
    page += " (" + plural(static_cast<uint64_t>(period_days(data)), "day", "days") + ")";
  // One given bound is enough to show the line; the open side reads "any".
  if (data.since || data.until)
    page += "; dates asked for: " + (data.since ? iso_date(*data.since) : std::string("any")) +
            " to " + (data.until ? iso_date(*data.until) : std::string("any"));
  page += "</p>\n";
  if (!data.generated_at.empty())
    page += "<p class=\"note\">Generated at " + escaped(data.generated_at) + ".</p>\n";
  page += "<div class=\"figures\">";
  page += figure("requests", std::to_string(data.records));
  page += figure("a day", number(requests_a_day(data)));
  page += figure("listings",
                 std::to_string(data.kinds.kinds[static_cast<size_t>(RequestKind::kListing)]));
  page += figure("searches",
                 std::to_string(data.kinds.kinds[static_cast<size_t>(RequestKind::kSearch)]));
  page += figure(data.errors.aborts == 1 ? "abort" : "aborts", std::to_string(data.errors.aborts));
  page += figure(data.odd_lines == 1 ? "line that is no record" : "lines that are no record",
                 std::to_string(data.odd_lines));
  page += "</div>\n";

  // What went wrong comes first when there is something to see.
  const bool wrong = anything_went_wrong(data);
  if (wrong) page += went_wrong_section(data);
  page += section("Requests per day",
                  legend() + day_chart(data) +
                      note("Each day's bar is stacked by kind of request; days without "
                           "requests are shown empty."));
  // Opens the grid that the "</div>" after the requesters closes. The sections between flow into
  // as many columns as fit, and wide parts such as the table of areas stay outside.
  page += "<div class=\"grid\">\n";
  page += section("By kind",
                  bar_chart("kinds", kind_list(data)) +
                      note("Catalogue: a W word alone or an empty subject; Listing: W and an "
                           "area; Search: FIND or INDEX; Information: an I word; Not recognized: "
                           "any other subject, answered with a note."));
  page += section("By outcome",
                  bar_chart("outcomes", data.outcomes) +
                      note("None found: a listing that matched no file. Invalid directory: an "
                           "area word that names no area. Substituted: the index file sent for "
                           "a listing too long. File not found: no information file."));
  // The id given to each chart has to be unique in the page, so a new chart needs one of its own.
  page += section("Areas most listed", bar_chart("areas", data.areas_listed));
  page += section("Areas asked for that do not exist",
                  bar_chart("unknown-areas", data.unknown_areas, "#e15759") +
                      note("Area words of listings answered Invalid directory."));
  page += section("Search phrases most asked", bar_chart("phrases", data.phrases));
  page += unfound_section(data);
  page += section("Listings that found nothing",
                  bar_chart("listings-none", data.listings_none, "#e15759") +
                      note("Area and pattern of listings answered None found."));
  page += section("Busiest hours",
                  hour_chart(data) + note("Requests by hour of the day, local time of the "
                                          "machine that ran vandrel."));
  // The two lists that name stations are dropped together, headings included, so a report with
  // no_calls does not show empty charts in their place.
  if (!data.no_calls) {
    page += section("Requesters most seen", bar_chart("requesters", data.requesters));
    page += section("Home BBSes most seen", bar_chart("home-bbses", data.home_bbses));
  }
  page += "</div>\n";
  page += areas_section(data);
  if (!wrong) page += went_wrong_section(data);
  page += files_section(data);
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace vandrel::report
