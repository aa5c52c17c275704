#pragma once
// The lengths of the files of one folder on Windows, for a listing: the
// sizes its search has just read with the names (dir_search.h), each name
// the search gave looked up there at no cost, where the lengths of a
// listing otherwise cost a look at each file (a round trip to the server
// under Wine). A name the search did not give, or a search of another
// folder in between, has the length looked up by name as before.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cache_hooks.h"

namespace vandrel::platform {

class WinFolderLengths final : public EntryLengths {
 public:
  /// Lengths as `host.file_length(folder + name)` gives them; the sizes of
  /// the first whole search of `folder` made after this is made are used.
  WinFolderLengths(Env& host, std::string_view folder);

  uint64_t file_length(std::string_view name) override;
  /// Never: Windows keeps no lengths (it has no change watch).
  bool last_was_entry() override { return false; }

 private:
  Env& host_;
  std::string folder_;
  std::string key_;  // the folder as the search notes it; found at the first length
  uint64_t made_at_;  // the count of whole searches when this was made
  uint64_t search_ = 0;  // the search whose sizes are used, once found
  std::string path_;  // reused from name to name
};

}  // namespace vandrel::platform
