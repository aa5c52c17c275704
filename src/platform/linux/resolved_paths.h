#pragma once
// The host paths found for paths spelled otherwise than on the disk (an area
// `M29` in a folder `m29`, an `INDEX` that is `index`), kept so that such a
// path costs about what one spelled as on the disk does: the walk that finds
// it (a look per name, a folder read) is made once, not at every open.
//
// A path found is kept only under the change watch (change_watch.h), and
// only while the names of every folder in which its spelling could change
// are watched: the folder where the first name spelled otherwise was found
// and each folder below it on the path. An entry made, deleted or renamed
// there (a file `INDEX` appearing beside `index`, a folder renamed), or any
// other event the watch counts, has the path looked for afresh. Without a
// watch nothing is kept and every path is found as before.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vandrel::platform {

class InotifyWatch;

/// Keeps found paths under `watch` from now on, forgetting every path kept
/// until then. The host's cache hooks (cache_hooks.h) hand their watch in.
void keep_resolved_paths_under(InotifyWatch* watch);

/// Stops keeping found paths when `watch` is the one they are kept under
/// (its owner is going away), and forgets them.
void stop_keeping_resolved_paths(InotifyWatch* watch);

/// The count of the watch's events, to be taken before a path is looked
/// for; ChangeWatch::kNever when there is no watch.
uint64_t resolution_generation();

/// The host path kept for `spelled` (a host path in the program's spelling,
/// without a `/` at its end) when nothing has changed since it was found.
std::optional<std::string> kept_resolution(const std::string& spelled);

/// Keeps `found` as the host path of `spelled`, looked for after the count
/// `generation` was taken, when the names of each of `name_folders` (the
/// host folders in which its names were looked for) were watched already;
/// starts watching those that were not.
void keep_resolution(const std::string& spelled, const std::string& found,
                     const std::vector<std::string>& name_folders, uint64_t generation);

/// Forgets the paths whose spelling could change when this process makes or
/// deletes an entry at `host_path`: its own change may not have been heard
/// of yet when it next opens one of them.
void forget_resolutions_near(const std::string& host_path);

/// How many paths are kept now.
size_t kept_resolution_count();

/// What the paths kept stand on: a count that moves with every path kept or
/// forgotten, and the watch's count where any path is kept (0 where none
/// is). While it stays the same, `kept_resolution` gives every path what it
/// gave before.
struct ResolutionsState {
  uint64_t changes = 0;
  uint64_t generation = 0;
  bool operator==(const ResolutionsState&) const = default;
};
ResolutionsState resolutions_state();

}  // namespace vandrel::platform
