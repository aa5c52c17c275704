#pragma once
// The deletion of a request file that a BBS appends to without a lock:
// whatever came too late for the run goes to a request file made anew, for
// the next run.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vandrel::platform {

/// How long the request file is watched for late writes once it has left
/// its name.
struct HandoverGrace {
  /// The file counts as finished once its length has stayed the same so long.
  std::chrono::milliseconds quiet{40};
  /// The watch ends after this long however the file grows.
  std::chrono::milliseconds longest{1000};
};

/// Deletes the request file `host_path`, which the descriptor `fd` holds
/// open and the run has read to `read_to` bytes, and hands the bytes past
/// `read_to` (written after the run's last look, or later by a writer that
/// had the file open before the deletion) to a request file of the same
/// name made anew, so that the next run answers them; see the .cc file for
/// the steps and why nothing is lost. `name_now` gives the host path that
/// the request file's name finds at the moment (a writer may have made a
/// new file meanwhile, perhaps in another case). Raises the numbered error
/// of a failure, with the requests kept on disk.
void remove_and_hand_over(const std::string& host_path, int fd, uint64_t read_to,
                          const std::function<std::string()>& name_now, HandoverGrace grace = {});

/// Where the request file `host_path` is watched once it has left its name:
/// a hidden name beside it, which no DOS search finds and no BBS writes.
std::string handover_path(const std::string& host_path);

}  // namespace vandrel::platform
