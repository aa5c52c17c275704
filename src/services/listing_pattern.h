#pragma once
// The file-name pattern of a listing request and the folder it is looked
// for in. The pattern (the subject's third word) may ask for the area's
// upload folder `UPL`, either as the word UPL or as a folder in front of a
// backslash (`UPL\*.ZIP`), and may name a path below the area: `SUB/*.ZIP`,
// `UPL\SUB\*.ZIP`, `UPL\..\*.ZIP`. The path is resolved name by name here,
// `..` dropping the name before it, so that no parent reference ever reaches
// the host; whatever the pattern says, the search stays in the area: a
// pattern that names a drive, starts at a root or climbs above the area's
// folder matches nothing. A `..` steps back out of a folder that must be
// there, as a path is walked on any system: `UPL\..\*.ZIP` in an area
// without `UPL` matches nothing either.

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel::services {

struct ListingTarget {
  /// The pattern as rewritten: what the subject tail of follow-on parts shows.
  std::string pattern;
  /// "\UPL\" when the upload folder is listed, else empty.
  std::string upload_marker;
  /// The search folder below the area's folder, parent references resolved:
  /// empty for the area itself, else names each followed by a backslash
  /// (`UPL\`, `UPL\SUB\`, `SUB\`).
  std::string folder;
  /// The file pattern looked for in that folder: the last name of the path.
  std::string file_pattern;
  /// The folders below the area's folder that a `..` steps back out of, in
  /// the form of `folder` (`UPL\`, `SUB\X\`); each must be there.
  std::vector<std::string> left_folders;
  /// False when the pattern must match nothing.
  bool searchable = true;
};

/// Rewrites the listing pattern `argument` as a request gives it and
/// resolves the path it names below the area.
ListingTarget rewrite_listing_pattern(std::string_view argument);

/// Whether the folders the pattern walks through below `area_path` are all
/// there; the listed folder itself is looked for by the search.
bool left_folders_present(platform::Env& env, const std::string& area_path, const ListingTarget& target);

}  // namespace vandrel::services
