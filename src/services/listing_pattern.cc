#include "services/listing_pattern.h"

#include <vector>

#include "base/text.h"
#include "platform/dos_path.h"

namespace vandrel::services {
namespace {

constexpr std::string_view kUploadFolder = "UPL\\";
constexpr std::string_view kUploadMarker = "\\UPL\\";
constexpr size_t kPatternAfterFolder = 20;

// The folder path of `folders`: each name followed by a backslash.
std::string joined_folder(const std::vector<std::string_view>& folders) {
  std::string joined;
  for (std::string_view name : folders) {
    joined.append(name);
    joined += '\\';
  }
  return joined;
}

// Resolves `relative` (a path below the area's folder) into `target`'s
// folder and file pattern, name by name: `.` stays where it is and `..`
// drops the folder before it (kept in `target.left_folders`, to be looked
// for). False when the path leaves the area: it names a drive, starts at a
// root, or a `..` finds no folder of the path left to drop. A colon stands
// in no DOS name; wherever it stands it names a drive (or, on some hosts, a
// stream of a file), so it is refused as a drive.
bool resolve_below_area(std::string_view relative, ListingTarget& target) {
  if (relative.find(':') != std::string_view::npos) return false;
  platform::DosPath path = platform::split_dos_path(relative);
  if (path.absolute) return false;
  std::vector<std::string_view> folders;
  std::string_view last;
  size_t folder_count = path.components.size();
  if (!path.ends_in_separator && folder_count > 0) last = path.components[--folder_count];
  for (size_t i = 0; i < folder_count; ++i) {
    std::string_view name = path.components[i];
    if (name == ".") continue;
    if (name == "..") {
      if (folders.empty()) return false;
      target.left_folders.push_back(joined_folder(folders));
      folders.pop_back();
      continue;
    }
    folders.push_back(name);
  }
  // A path that ends in a folder lists all of it.
  if (last.empty()) last = "*.*";
  // The last name is a file pattern, never a folder to step into: "." and
  // ".." there name folders, which a listing never shows.
  if (last == "." || last == "..") return false;
  target.folder = joined_folder(folders);
  target.file_pattern = std::string(last);
  return true;
}

}  // namespace

ListingTarget rewrite_listing_pattern(std::string_view argument) {
  ListingTarget target;
  std::string pattern(argument);
  std::string folder_prefix;
  // A backslash from the second character on asks for the upload folder,
  // whatever stands in front of it; one in first place is a root instead.
  size_t slash = pattern.size() > 1 ? pattern.find('\\', 1) : std::string::npos;
  if (slash != std::string::npos) {
    std::string_view rest = std::string_view(pattern).substr(slash + 1, kPatternAfterFolder);
    pattern = std::string(text::trim_trailing_blanks(rest));
    folder_prefix += kUploadFolder;
    target.upload_marker = kUploadMarker;
  }
  if (pattern == "UPL") {
    pattern = "*.*";
    folder_prefix += kUploadFolder;
    target.upload_marker = kUploadMarker;
  }
  if (pattern.empty()) pattern = "*.*";
  // A pattern that starts at a root is refused before the upload folder is
  // put in front of it.
  target.searchable =
      !platform::is_path_separator(pattern.front()) && resolve_below_area(folder_prefix + pattern, target);
  target.pattern = std::move(pattern);
  return target;
}

bool left_folders_present(platform::Env& env, const std::string& area_path, const ListingTarget& target) {
  for (const std::string& folder : target.left_folders) {
    if (!env.folder_exists(area_path + folder)) return false;
  }
  return true;
}

}  // namespace vandrel::services
