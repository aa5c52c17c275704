#pragma once
// The activity logs INPUT.TXT and VANDACT.LOG in the home folder, and the
// status row of the console. Both logs open with a header in the form of a
// BBS message header; VANDACT.LOG then gets one record per request.

#include <string>
#include <string_view>

#include "platform/env.h"
#include "setup/run_values.h"

namespace vandrel {

/// The line of 66 hyphens that follows each record.
inline constexpr std::string_view kRuleLine =
    "------------------------------------------------------------------";

/// Creates each log that cannot be opened, with its header. A log that
/// cannot be created either raises (no handler catches that).
void prepare_logs(Run& run);

/// The record of one request: date, time, address, subject and outcome,
/// made in `record` (whatever it held before is replaced; its room is kept).
void compose_activity_record(std::string& record, const platform::ClockReading& clock,
                             std::string_view return_address, std::string_view subject,
                             std::string_view status);

/// Appends the record of a request, with its outcome `status`, to
/// VANDACT.LOG and shows it on the status row; keeps it (with the blanks of
/// the status row) for the error log.
void log_request(Run& run, std::string_view return_address, std::string_view subject,
                 std::string_view status);

void show_start_status(Run& run);
void show_end_status(Run& run);

/// Deletes each log shorter than 60 bytes (one that holds only its header).
void prune_logs(Run& run);

}  // namespace vandrel
