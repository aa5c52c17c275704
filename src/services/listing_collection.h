#pragma once
// Gathers the files a listing shows: the plain files of the search folder
// that match the pattern, in the directory search's order, each with its
// size, leaving out and counting those larger than the size limit. At most
// 200 entries are gathered; the search stops asking for files once it has
// them.

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "base/numbers.h"

namespace vandrel::services {

/// The most entries one listing gathers.
inline constexpr size_t kMaxListingEntries = 200;

struct ListingCollection {
  std::vector<std::string> entries;  ///< listing entries, in the search's order
  int over_limit_count = 0;          ///< matching files left out for their size
};

/// Collects the matches of `folder` + `pattern` (a plain file pattern).
/// Errors while a file is measured pass through.
ListingCollection collect_listing(platform::Env& env, const std::string& folder,
                                  std::string_view pattern, numbers::Number size_limit);

/// Sorts listing entries by their bytes as unsigned values, a prefix first.
void sort_listing(std::vector<std::string>& entries);

}  // namespace vandrel::services
