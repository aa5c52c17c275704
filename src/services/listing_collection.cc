#include "services/listing_collection.h"

#include <algorithm>

#include "services/listing_columns.h"

namespace vandrel::services {

ListingCollection collect_listing(platform::Env& env, const std::string& folder,
                                  std::string_view pattern, numbers::Number size_limit) {
  ListingCollection found;
  std::string path;
  path.reserve(folder.size() + pattern.size());
  path.append(folder).append(pattern);
  const double limit = size_limit;
  std::unique_ptr<platform::FolderLengths> lengths = env.folder_lengths(folder);
  // Every match is treated alike, the first one too: a file over the limit
  // is counted and passed over.
  for (const std::string& name : env.find_files(path)) {
    uint64_t size = lengths->file_length(name);
    if (static_cast<double>(size) > limit) {
      ++found.over_limit_count;
      continue;
    }
    found.entries.push_back(listing_entry(name, size));
    if (found.entries.size() == kMaxListingEntries) break;
  }
  return found;
}

void sort_listing(std::vector<std::string>& entries) {
  // std::string compares its bytes as unsigned values.
  std::sort(entries.begin(), entries.end());
}

}  // namespace vandrel::services
