#pragma once
// The commands of callbookd, each from a parsed command line to its end.
// They raise numbered errors; main reports them.

#include "callbookd/command_line.h"

namespace vandrel::callbook {

/// Answers lookups on the socket until SIGTERM or SIGINT.
void run_serve(const Command& command);
/// Loads the CSV and EN.dat files into the database, all or nothing; with
/// --dry-run only reads them. Returns the exit status (1 for a dry run that
/// found bad rows).
int run_import(const Command& command);
/// Looks the call signs up as vandrel would; returns the exit status (1 when
/// no callbook program answers).
int run_query(const Command& command);
/// Shows what the database holds for the call signs; returns the exit status.
int run_show(const Command& command);
/// Shows the figures of the server, or of the database when no server
/// answers; returns the exit status.
int run_stats(const Command& command);

}  // namespace vandrel::callbook
