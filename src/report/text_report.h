#pragma once
// The report as plain text in columns that fit 80 characters, for a
// terminal, a mail or a cron job's output. It holds no escape sequence:
// control characters of logged texts are shown as ".".

#include <string>

#include "report/report_data.h"

namespace vandrel::report {

/// `top`: how many of the busiest hours are shown.
std::string text_report(const ReportData& data, size_t top);

}  // namespace vandrel::report
