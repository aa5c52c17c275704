#pragma once
// The report as one JSON document, for scripts. Texts from the logs are
// bytes of no known character set; JSON needs Unicode, so each byte above
// 127 is written as the code point of the same number (\u00e9 for byte E9).

#include <string>

#include "report/report_data.h"

namespace vandrel::report {

std::string json_report(const ReportData& data);

}  // namespace vandrel::report
