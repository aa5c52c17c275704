// The listing pattern of a request (the subject's third word) as the
// listing rewrites it, and the DOS wild-card matcher it then goes to. The
// input is the pattern, or, after a NUL byte, the pattern and a file name.
// A pattern the listing will search with stays in the area: no drive, no
// root, no folder but the upload folder, no parent reference, no control
// character; and the matcher answers for every valid DOS name alike with
// the pattern's layout, upper or lower case.

#include "fuzz/fuzz_check.h"
#include "platform/dos_names.h"
#include "base/text.h"
#include "services/listing_pattern.h"

using namespace vandrel;

namespace {

bool stays_in_folder(std::string_view pattern) {
  if (pattern.find("..") != std::string_view::npos) return false;
  for (char c : pattern) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || u < 32 || u == 127) return false;
  }
  return true;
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
    fuzz::check(target.folder_suffix.empty() || target.folder_suffix == "UPL\\" ||
                    target.folder_suffix == "UPL\\UPL\\",
                "a search folder other than the area or its upload folder");
    fuzz::check(target.upload_marker.empty() == target.folder_suffix.empty(),
                "the upload marker and the folder disagree");
    fuzz::check(!target.pattern.empty(), "an empty pattern");
    if (target.searchable) {
      fuzz::check(stays_in_folder(target.pattern), "a searchable pattern leaves the folder");
    }
    std::optional<platform::DosPattern> parsed = platform::DosPattern::parse(target.pattern);
    if (!platform::is_valid_dos_name(name)) continue;
    std::string upper = platform::dos_upper(name);
    bool matches = platform::dos_match(upper, target.pattern);
    fuzz::check(matches == (parsed && parsed->matches(upper)), "the two matchers disagree");
    fuzz::check(matches == platform::dos_match(upper, platform::dos_upper(target.pattern)),
                "the pattern's case changed the match");
    if (parsed) {
      fuzz::check(platform::dos_match(upper, "*.*"), "*.* passed a valid name over");
      if (upper.find('.') == std::string::npos) fuzz::check(platform::dos_match(upper, "*"), "* passed over");
    }
  }
  return 0;
}
