// The listing pattern of a request (the subject's third word) as the
// listing rewrites it, and the DOS wild-card matcher it then goes to. The
// input is the pattern, or, after a NUL byte, the pattern and a file name.
// A pattern the listing will search with stays in the area: its folder is
// resolved to names below the area's folder (no drive, no root, no parent
// or current-folder reference left), and its file pattern holds no folder;
// and the matcher answers for every valid DOS name alike with the pattern's
// layout, upper or lower case.

#include "fuzz/fuzz_check.h"
#include "platform/dos_names.h"
#include "base/text.h"
#include "platform/dos_path.h"
#include "services/listing_pattern.h"

using namespace vandrel;

namespace {

// Whether `folder` is names below the area, each ended by a backslash.
bool stays_below_area(std::string_view folder) {
  if (folder.find(':') != std::string_view::npos || folder.find('/') != std::string_view::npos) {
    return false;
  }
  if (!folder.empty() && folder.back() != '\\') return false;
  size_t start = 0;
  while (start < folder.size()) {
    size_t end = folder.find('\\', start);
    std::string_view name = folder.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return true;
}

bool is_one_name(std::string_view pattern) {
  return !pattern.empty() && pattern != "." && pattern != ".." &&
         pattern.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = fuzz::bytes(data, size);
  size_t nul = input.find('\0');
  std::string_view argument = input.substr(0, nul);
  std::string_view name = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  // The subject is upper-cased before its words are cut; try both.
  for (const std::string& word : {std::string(argument), text::to_upper(argument)}) {
    services::ListingTarget target = services::rewrite_listing_pattern(word);
    fuzz::check(target.upload_marker.empty() || target.upload_marker == "\\UPL\\",
                "an upload marker other than \\UPL\\");
    fuzz::check(!target.pattern.empty(), "an empty pattern");
    if (target.searchable) {
      fuzz::check(stays_below_area(target.folder), "a searchable pattern leaves the area");
      fuzz::check(is_one_name(target.file_pattern), "a file pattern that names a folder");
    }
    std::string_view last = platform::split_folder_and_pattern(target.pattern).pattern;
    std::optional<platform::DosPattern> parsed = platform::DosPattern::parse(last);
    if (!platform::is_valid_dos_name(name)) continue;
    std::string upper = platform::dos_upper(name);
    bool matches = platform::dos_match(upper, last);
    fuzz::check(matches == (parsed && parsed->matches(upper)), "the two matchers disagree");
    fuzz::check(matches == platform::dos_match(upper, platform::dos_upper(last)),
                "the pattern's case changed the match");
    if (parsed) {
      fuzz::check(platform::dos_match(upper, "*.*"), "*.* passed a valid name over");
      if (upper.find('.') == std::string::npos) fuzz::check(platform::dos_match(upper, "*"), "* passed over");
    }
  }
  return 0;
}
