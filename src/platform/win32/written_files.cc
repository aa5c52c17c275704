/*
 * Collects written paths in a set, so a file noted twice is flushed once by sync_all.
 */
#include "platform/win32/written_files.h"

#include "platform/win32/files.h"

namespace vandrel::platform {

void WrittenFiles::remember(const std::string& native_path) { paths_.insert(native_path); }

void WrittenFiles::sync_all() const {
  for (const std::string& path : paths_) flush_native_file(path);
}

}  // namespace vandrel::platform
