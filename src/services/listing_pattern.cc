#include "services/listing_pattern.h"

#include "base/text.h"

namespace vandrel::services {
namespace {

constexpr std::string_view kUploadFolder = "UPL\\";
constexpr std::string_view kUploadMarker = "\\UPL\\";
constexpr size_t kPatternAfterFolder = 20;

}  // namespace

ListingTarget rewrite_listing_pattern(std::string_view argument) {
  ListingTarget target;
  std::string pattern(argument);
  // A backslash from the second character on asks for the upload folder,
  // whatever stands in front of it; one in first place is a root instead.
  size_t slash = pattern.size() > 1 ? pattern.find('\\', 1) : std::string::npos;
  if (slash != std::string::npos) {
    std::string_view rest = std::string_view(pattern).substr(slash + 1, kPatternAfterFolder);
    pattern = std::string(text::trim_trailing_blanks(rest));
    target.folder_suffix += kUploadFolder;
    target.upload_marker = kUploadMarker;
  }
  if (pattern == "UPL") {
    pattern = "*.*";
    target.folder_suffix += kUploadFolder;
    target.upload_marker = kUploadMarker;
  }
  if (pattern.empty()) pattern = "*.*";
  target.searchable = is_plain_file_pattern(pattern);
  target.pattern = std::move(pattern);
  return target;
}

bool is_plain_file_pattern(std::string_view pattern) {
  if (pattern.empty() || pattern == ".") return false;
  if (pattern.find("..") != std::string_view::npos) return false;
  for (char c : pattern) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || u < 32 || u == 127) return false;
  }
  return true;
}

}  // namespace vandrel::services
