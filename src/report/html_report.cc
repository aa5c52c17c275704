/*
 * Builds the page as one string from a finished ReportData, which it only reads. html_report
 * writes the head, the figures and the sections in page order; a section wraps markup that a chart
 * function has made, and bar_chart draws the lists of counted texts. Log texts have to pass
 * through escaped on the way, because section and figure insert what they are given as it stands.
 * Bars are scaled to the largest value of their own chart, so lengths in two charts do not
 * compare.
 */
#include "report/html_report.h"

#include <algorithm>
#include <cstdio>

#include "report/calendar.h"

namespace vandrel::report {
namespace {

// Indexed by the value of a RequestKind: the order must follow that enumeration, with a colour for
// each kind in kAllKinds.
constexpr const char* kKindColours[] = {"#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#e15759"};
constexpr const char* kBarColour = "#4e79a7";

// The class names here are those the functions below write, so the two change together. Narrow
// windows get one column of charts, and in print a section is kept from splitting across pages.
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
@media (max-width:30rem){.grid{grid-template-columns:1fr}body{padding:.5rem}}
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
        // Without the cast, bytes from 128 up would be negative where char is signed, count as
        // below 32 and turn into dots.
        unsigned char byte = static_cast<unsigned char>(c);
        out += (byte < 32 || byte == 127) ? '.' : c;
      }
    }
  }
  return out;
}

// Shortens to `width` bytes, dots included: at width 22 a text of 30 bytes keeps 19 and gets three
// dots. `width` must be at least 3, or the subtraction wraps around. Cut before escaping, as
// bar_chart does, or a character reference could be split.
std::string cut(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  return std::string(text.substr(0, width - 3)) + "...";
}

// One decimal, for coordinates and for the daily average. SVG needs a dot as the decimal point,
// which printf writes in the C locale.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// One bar per entry, its label on the left and its count after it.
std::string bar_chart(std::string_view id, const std::vector<Counted>& list,
                      std::string_view colour = kBarColour) {
  // A note takes the place of the chart, so the page then has no element with this id.
  if (list.empty()) return "<p class=\"note\">None.</p>\n";
  constexpr int kRow = 22;
  constexpr int kLabelWidth = 150;
  // Label and bar take 350 of the 400 units of the viewBox; the last 50 are for the count.
  constexpr int kBarSpace = 200;
  // Starts at 1 so that a list of zeros, which kind_list can give, does not divide by zero.
  uint64_t most = 1;
  for (const Counted& entry : list) most = std::max(most, entry.second);
  int height = static_cast<int>(list.size()) * kRow + 4;
  std::string svg = "<svg id=\"" + std::string(id) + "\" viewBox=\"0 0 400 " +
                    std::to_string(height) + "\" role=\"img\">\n";
  for (size_t i = 0; i < list.size(); ++i) {
    const Counted& entry = list[i];
    const std::string label = entry.first.empty() ? "(empty)" : entry.first;
    // The largest count fills kBarSpace: when it is 50, a count of 10 gets 10 * 200 / 50 = 40
    // units. The minimum of 1 leaves a sliver to see and point at, even for a count of 0.
    double width = std::max(1.0, static_cast<double>(entry.second) * kBarSpace / most);
    int y = static_cast<int>(i) * kRow + 2;
    svg += "<text x=\"0\" y=\"" + std::to_string(y + 15) + "\">" + escaped(cut(label, 22)) +
           "</text>";
    // The title element gives the whole label as a tooltip, since the visible one may be cut.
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
  // Same order as in day_chart, so the legend reads as the bars stack, from the bottom up.
  for (RequestKind kind : kAllKinds)
    out += "<span><i style=\"background:" +
           std::string(kKindColours[static_cast<size_t>(kind)]) + "\"></i>" +
           std::string(kind_label(kind)) + "</span>";
  return out + "</p>\n";
}

// Requests per day, each day's bar stacked by kind.
std::string day_chart(const ReportData& data) {
  if (data.days.empty()) return "<p class=\"note\">No request.</p>\n";
  constexpr double kLeft = 40;
  constexpr double kWidth = 760;
  constexpr double kTop = 18;
  constexpr double kHeight = 172;
  // The scale is the busiest day's total over all kinds, as the kinds are stacked into one bar.
  uint64_t most = 1;
  for (const ReportDay& day : data.days) most = std::max(most, day.counts.total());
  const double slot = kWidth / static_cast<double>(data.days.size());
  // Bars touch once slots are 4 units or less, which is from 190 days on (760 / 190 = 4); at 100
  // days a slot is 7.6 and the gap 1.14.
  const double gap = slot > 4 ? slot * 0.15 : 0;
  // The numbers in this text repeat the constants above: 40 is kLeft, 800 is kLeft + kWidth and
  // 190 is kTop + kHeight. Change them together.
  std::string svg =
      "<svg id=\"per-day\" viewBox=\"0 0 800 215\" role=\"img\">\n"
      "<line x1=\"40\" y1=\"190\" x2=\"800\" y2=\"190\" stroke=\"#888\"/>"
      "<text x=\"34\" y=\"20\" text-anchor=\"end\">" +
      std::to_string(most) +
      "</text><text x=\"34\" y=\"190\" text-anchor=\"end\">0</text>\n";
  for (size_t i = 0; i < data.days.size(); ++i) {
    const ReportDay& day = data.days[i];
    double x = kLeft + slot * static_cast<double>(i) + gap / 2;
    // SVG's y grows downwards, so the stack starts at the base line, 190, and a bar is placed by
    // subtracting its height first.
    double bottom = kTop + kHeight;
    for (RequestKind kind : kAllKinds) {
      uint64_t count = day.counts.kinds[static_cast<size_t>(kind)];
      if (count == 0) continue;
      double height = kHeight * static_cast<double>(count) / static_cast<double>(most);
      bottom -= height;
      svg += "<rect class=\"bar\" x=\"" + number(x) + "\" y=\"" + number(bottom) +
             "\" width=\"" + number(slot - gap) + "\" height=\"" + number(height) +
             "\" fill=\"" + kKindColours[static_cast<size_t>(kind)] + "\"><title>" +
             iso_date(day.day) + " " + std::string(kind_label(kind)) + ": " +
             std::to_string(count) + "</title></rect>";
    }
    // The day's total over its bar, where the bars are wide enough for it.
    if (slot >= 24 && day.counts.total() > 0)
      svg += "<text x=\"" + number(x + (slot - gap) / 2) + "\" y=\"" + number(bottom - 4) +
             "\" text-anchor=\"middle\">" + std::to_string(day.counts.total()) + "</text>";
    svg += "\n";
  }
  // Dates under the first and the last day, and between them as room allows.
  const size_t days = data.days.size();
  // Aims at about six intervals: 30 days give a step of 5, and fewer than 12 days label each day.
  const size_t step = std::max<size_t>(1, days / 6);
  auto date_label = [&](size_t i) {
    // substr(5) drops the year and its dash, leaving mm-dd.
    svg += "<text x=\"" + number(kLeft + slot * (static_cast<double>(i) + 0.5)) +
           "\" y=\"207\" text-anchor=\"middle\">" + iso_date(data.days[i].day).substr(5) +
           "</text>";
  };
  // Stops early enough to keep clear of the last day's label, added below. With 32 days the step
  // is 5: days 0 to 25 are labelled, 30 is skipped because 30 + 2 is not below 31, and 31 follows.
  // `i == 0` labels a single day; the early return for no days keeps `days - 1` from wrapping
  // around.
  for (size_t i = 0; i + step / 2 < days - 1 || i == 0; i += step) date_label(i);
  if (days > 1) date_label(days - 1);
  return svg + "\n</svg>\n";
}

// Requests by hour of the day, 24 columns.
std::string hour_chart(const ReportData& data) {
  // Needs a non-empty `hours`, as the result of max_element is dereferenced. The minimum of 1
  // avoids a division by zero when no hour has requests.
  uint64_t most = std::max<uint64_t>(1, *std::max_element(data.hours.begin(), data.hours.end()));
  std::string svg =
      "<svg id=\"hours\" viewBox=\"0 0 400 150\" role=\"img\">\n"
      "<line x1=\"0\" y1=\"125\" x2=\"400\" y2=\"125\" stroke=\"#888\"/>\n";
  for (size_t hour = 0; hour < 24; ++hour) {
    // An hour with few requests still gets one unit, so that it differs from an hour with none.
    // The latter keeps a bar of height 0, with its tooltip text.
    double height = std::max(data.hours[hour] > 0 ? 1.0 : 0.0,
                             110.0 * static_cast<double>(data.hours[hour]) / most);
    // Column 23 starts at 383.5 and is 13 wide, so it ends at 396.5, inside the 400 units.
    double x = 16.5 * static_cast<double>(hour) + 4;
    svg += "<rect class=\"bar\" x=\"" + number(x) + "\" y=\"" + number(125 - height) +
           "\" width=\"13\" height=\"" + number(height) + "\" fill=\"" + kBarColour +
           "\"><title>" + std::to_string(hour) + ":00: " + std::to_string(data.hours[hour]) +
           "</title></rect>";
    if (hour % 3 == 0)
      svg += "<text x=\"" + number(x + 6.5) + "\" y=\"142\" text-anchor=\"middle\">" +
             std::to_string(hour) + "h</text>";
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

// Kinds with no request stay in the list, so the chart has the same rows in the same order for all
// data.
std::vector<Counted> kind_list(const ReportData& data) {
  std::vector<Counted> list;
  for (RequestKind kind : kAllKinds)
    list.emplace_back(std::string(kind_label(kind)), data.kinds.kinds[static_cast<size_t>(kind)]);
  return list;
}

// Takes the first and last entries as the ends of the period, so `days` must be in date order.
std::string period_text(const ReportData& data) {
  if (data.days.empty()) return "no request";
  return iso_date(data.days.front().day) + " to " + iso_date(data.days.back().day);
}

std::string unfound_section(const ReportData& data) {
  const UnfoundPhrases& unfound = data.unfound_phrases;
  // Not checked and nothing found must read differently: the first gets this explanation, the
  // second the "None." of bar_chart.
  if (!unfound.checked)
    return section("Search phrases that find nothing",
                   "<p class=\"note\">Not checked: the index files are searched when "
                   "vandrel-report is started in the installation's folder.</p>\n");
  std::string note = "<p class=\"note\">In today's index files";
  // Tells the reader that the list is partial, when fewer phrases were tried than were asked.
  if (unfound.tried < unfound.asked)
    note += " (the " + std::to_string(unfound.tried) + " most asked of " +
            std::to_string(unfound.asked) + " phrases searched)";
  note += ".</p>\n";
  return section("Search phrases that find nothing",
                 note + bar_chart("unfound-phrases", unfound.list, "#e15759"));
}

std::string files_section(const ReportData& data) {
  std::string body = "<ul>\n";
  for (const FileSummary& file : data.files) {
    body += "<li><code>" + escaped(file.path) + "</code>: " + std::to_string(file.records) +
            " records, " + std::to_string(file.odd_lines) + " lines that are no record";
    // The problem is added after the counts, so what was read of the file still shows.
    if (!file.problem.empty()) body += "; <b>" + escaped(file.problem) + "</b>";
    body += "</li>\n";
  }
  body += "</ul>\n";
  if (!data.odd_samples.empty()) {
    // The samples may be fewer than the lines counted; the remark appears only then.
    body += "<p>Lines that are no record" +
            std::string(data.odd_lines > data.odd_samples.size() ? " (the first ones)" : "") +
            ":</p>\n<ul>\n";
    for (const OddLine& odd : data.odd_samples)
      body += "<li><code>" + escaped(odd.file) + ":" + std::to_string(odd.line_number) + ": " +
              escaped(odd.text) + "</code></li>\n";
    body += "</ul>\n";
  }
  return section("Logs read", body);
}

}  // namespace

std::string html_report(const ReportData& data) {
  // The policy has to allow inline style: both the style element and the colour squares of the
  // legend use it.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"iso-8859-1\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n<title>Vandrel activity, " +
      period_text(data) + "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>Vandrel activity</h1>\n<p>" + period_text(data);
  if (!data.days.empty()) page += " (" + std::to_string(period_days(data)) + " days)";
  // Either bound may be missing; that side then reads "any".
  if (data.since || data.until)
    page += "; dates asked for: " + (data.since ? iso_date(*data.since) : std::string("any")) +
            " to " + (data.until ? iso_date(*data.until) : std::string("any"));
  page += "</p>\n<div class=\"figures\">";
  page += figure("requests", std::to_string(data.records));
  // The test for no days comes before the division by period_days.
  page += figure("a day", number(data.days.empty() ? 0.0
                                                   : static_cast<double>(data.records) /
                                                         static_cast<double>(period_days(data))));
  page += figure("listings",
                 std::to_string(data.kinds.kinds[static_cast<size_t>(RequestKind::kListing)]));
  page += figure("searches",
                 std::to_string(data.kinds.kinds[static_cast<size_t>(RequestKind::kSearch)]));
  page += figure("lines that are no record", std::to_string(data.odd_lines));
  page += "</div>\n";

  page += section("Requests per day", legend() + day_chart(data));
  page += "<div class=\"grid\">\n";
  page += section("By kind", bar_chart("kinds", kind_list(data)));
  page += section("By outcome", bar_chart("outcomes", data.outcomes));
  page += section("Areas most listed", bar_chart("areas", data.areas_listed));
  // One colour marks the three lists of requests that came to nothing: these areas, the unfound
  // phrases and the empty listings.
  page += section("Areas asked for that do not exist",
                  bar_chart("unknown-areas", data.unknown_areas, "#e15759"));
  page += section("Search phrases most asked", bar_chart("phrases", data.phrases));
  page += unfound_section(data);
  page += section("Listings that found nothing",
                  bar_chart("listings-none", data.listings_none, "#e15759"));
  page += section("Busiest hours", hour_chart(data));
  page += section("Requesters most seen", bar_chart("requesters", data.requesters));
  page += section("Home BBSes most seen", bar_chart("home-bbses", data.home_bbses));
  // Closes the grid, so the list of logs takes the full width.
  page += "</div>\n";
  page += files_section(data);
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace vandrel::report
