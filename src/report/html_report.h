#pragma once
// The report as one self-contained page: its style sheet is inline, its
// charts are inline SVG, it runs no script and loads nothing (its content
// security policy forbids it), so it works offline and from file://. It
// reads in a narrow window and prints. Logged texts are bytes of no known
// character set; the page declares ISO-8859-1, which shows every byte as
// some character, and writes them unchanged.
//
// Each chart is an <svg> with an id and one element of class "bar" per bar,
// for the browser test to count: per-day (one per day and kind that has
// requests), kinds, outcomes, hours (24), and one per entry of the top lists.

#include <string>

#include "report/report_data.h"

namespace vandrel::report {

std::string html_report(const ReportData& data);

}  // namespace vandrel::report
