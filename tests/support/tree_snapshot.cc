/*
 * Walks the tree once and gathers names, times and contents into one sorted map, so that two
 * snapshots can be compared with ==.
 */
#include "support/tree_snapshot.h"

#include <fstream>
#include <iterator>

namespace vandrel::testing {

namespace fs = std::filesystem;

std::map<std::string, std::string> tree_snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    // With an error code an unreadable time is noted as "?" instead of throwing and ending the
    // walk.
    std::error_code ec;
    auto written = fs::last_write_time(entry.path(), ec);
    files[name + " @"] = ec ? "?" : std::to_string(written.time_since_epoch().count());
    if (!entry.is_regular_file()) {
      files[name + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

}  // namespace vandrel::testing
