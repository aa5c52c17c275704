#include "platform/win32/folder_lengths.h"

#include "platform/win32/dir_search.h"

namespace vandrel::platform {

WinFolderLengths::WinFolderLengths(Env& host, std::string_view folder)
    : host_(host), folder_(folder), made_at_(whole_searches()) {}

uint64_t WinFolderLengths::file_length(std::string_view name) {
  const SearchedSizes& searched = last_searched_sizes();
  if (search_ == 0 && searched.search > made_at_) {
    if (key_.empty()) key_ = searched_folder_key(folder_);
    if (!key_.empty() && searched.folder == key_) search_ = searched.search;
  }
  // Only the sizes of a search of this folder made while the listing goes
  // on, and only while no other search came after it.
  if (search_ != 0 && searched.search == search_) {
    auto found = searched.sizes.find(std::string(name));
    if (found != searched.sizes.end()) return found->second;
  }
  path_.assign(folder_).append(name);
  return host_.file_length(path_);
}

}  // namespace vandrel::platform
