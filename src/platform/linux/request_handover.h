#pragma once
// The end of a request file that a BBS appends to, with or without a lock:
// the file leaves its name for a hidden one beside it, so that writers from
// then on make a new request file, and it is deleted only once no writer
// holds it open any more.

#include <string>
#include <vector>

namespace vandrel::platform {

/// Renames the request file `host_path` to its handover name: a hidden name
/// beside it, which no DOS search finds and no BBS writes
/// (`.REQDIR.IN.ending`, or `.REQDIR.IN.ending1` and on while such a file
/// is there). Returns the new path; raises the numbered error of a failure.
std::string park_request_file(const std::string& host_path);

/// Whether no process holds the file of `fd` open for writing: the system
/// grants a read lease only then (to the file's owner, or to a process that
/// may take leases); true as well where the lease may not be asked for
/// (see the .cc file). A parked file that no writer holds can gain no byte:
/// no writer finds it by name. The lease is let go at once.
bool no_writer_holds(int fd);

/// The handover files beside the request file `host_path` (its name in any
/// case), in the order of their names.
std::vector<std::string> handover_files_of(const std::string& host_path);

/// The first handover name of `host_path`.
std::string handover_path(const std::string& host_path);

}  // namespace vandrel::platform
