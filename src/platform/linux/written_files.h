#pragma once
// The files this process has written, so that one call can force them and
// their folders to stable storage before a step that must not lose them.

#include <set>
#include <string>

namespace vandrel::platform {

class WrittenFiles {
 public:
  /// Notes a host path opened for writing.
  void remember(const std::string& host_path);
  /// Forces every noted file that still exists, and the folders of all of
  /// them (so that creations and deletions last too), to stable storage.
  /// Raises the numbered error of a failure.
  void sync_all() const;

 private:
  std::set<std::string> paths_;
};

}  // namespace vandrel::platform
