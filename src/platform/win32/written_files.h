#pragma once
// The files this process has written, so that one call can force them to
// stable storage before a step that must not lose them. (Windows keeps the
// folder entries of NTFS in its journal; there is no folder to force.)

#include <set>
#include <string>

namespace vandrel::platform {

class WrittenFiles {
 public:
  /// Notes a native path opened for writing.
  void remember(const std::string& native_path);
  /// Forces every noted file that still exists to stable storage. Raises
  /// the numbered error of a failure.
  void sync_all() const;

 private:
  std::set<std::string> paths_;
};

}  // namespace vandrel::platform
