#pragma once
// The three commands of callbookd, each from a parsed command line to its
// end. They raise numbered errors; main reports them.

#include "callbookd/command_line.h"

namespace vandrel::callbook {

/// Answers lookups on the socket until SIGTERM or SIGINT.
void run_serve(const Command& command);
/// Loads the CSV and EN.dat files into the database, all or nothing.
void run_import(const Command& command);
/// Looks the call signs up as vandrel would; returns the exit status (1 when
/// no callbook program answers).
int run_query(const Command& command);

}  // namespace vandrel::callbook
