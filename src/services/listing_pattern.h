#pragma once
// The file-name pattern of a listing request and the folder it is looked
// for in. The pattern (the subject's third word) may ask for the area's
// upload folder `UPL`, either as the word UPL or as a folder in front of a
// backslash (`UPL\*.ZIP`); whatever the pattern says, the search stays in
// the area: a pattern that names a drive, starts at a root or climbs out
// matches nothing, and only a plain file pattern ever reaches the directory
// search.

#include <string>
#include <string_view>

namespace vandrel::services {

struct ListingTarget {
  /// The pattern as rewritten: what the subject tail of follow-on parts shows.
  std::string pattern;
  /// What follows the area's folder to make the search folder: empty,
  /// "UPL\" or, for `X\UPL`, "UPL\UPL\".
  std::string folder_suffix;
  /// "\UPL\" when the upload folder is listed, else empty.
  std::string upload_marker;
  /// False when the pattern must match nothing.
  bool searchable = true;
};

/// Rewrites the listing pattern `argument` as a request gives it.
ListingTarget rewrite_listing_pattern(std::string_view argument);

/// Whether `pattern` is a plain file pattern that stays in the folder it is
/// looked for in: no drive, no folder of any kind (`\` and `/` alike), no
/// parent reference, no control character.
bool is_plain_file_pattern(std::string_view pattern);

}  // namespace vandrel::services
