#pragma once
// The three standard streams of a program that was started with one of them
// closed, as some cron setups and BBS launchers start it. The system hands
// out the lowest free descriptor (on Windows, a handle value that a closed
// stream's stale value may name), so the first file the run opened would
// take the place of the closed stream and get what was meant for the
// console: the status lines in the run lock's file, an error report in a
// reply file.

namespace vandrel::platform {

/// Puts the null device in the place of every closed standard stream
/// (input, output, error), so that no file opened later takes it. Called
/// first thing in `main`, before anything else is opened. Never raises: a
/// stream that cannot be given the null device is given a placeholder that
/// takes no writes, or left as it was.
void open_closed_standard_streams();

}  // namespace vandrel::platform
