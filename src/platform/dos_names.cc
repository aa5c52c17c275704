#include "platform/dos_names.h"

#include <algorithm>
#include <array>

namespace vandrel::platform {
namespace {

constexpr size_t kNameLength = 8;
constexpr size_t kExtensionLength = 3;
constexpr std::string_view kForbidden = "\"*+,/:;<=>?[\\]|";

bool is_pattern_char(char c) { return c == '*' || c == '?' || is_dos_name_char(c); }

// Lays `part` out in `width` characters from `out`: blanks fill it, and `*`
// fills the rest with `?`. As in DOS, what follows the star in this part and
// what goes beyond `width` are ignored, but must still be pattern characters.
bool lay_out_part(std::string_view part, char* out, size_t width) {
  if (!std::all_of(part.begin(), part.end(), is_pattern_char)) return false;
  std::fill(out, out + width, ' ');
  for (size_t i = 0; i < part.size() && i < width; ++i) {
    if (part[i] == '*') {
      std::fill(out + i, out + width, '?');
      break;
    }
    out[i] = dos_upper(part[i]);
  }
  return true;
}

}  // namespace

std::string dos_upper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = dos_upper(c);
  return upper;
}

namespace {

// Which bytes may stand in a DOS name, by byte: every name a directory
// search sees is checked byte by byte.
constexpr std::array<bool, 256> kNameBytes = [] {
  std::array<bool, 256> table{};
  for (int byte = 33; byte < 256; ++byte) {
    char c = static_cast<char>(byte);
    table[byte] = byte != 127 && c != '.' && kForbidden.find(c) == std::string_view::npos;
  }
  return table;
}();

}  // namespace

bool is_dos_name_char(char c) { return kNameBytes[static_cast<unsigned char>(c)]; }

bool is_valid_dos_name(std::string_view name) {
  size_t point = name.find('.');
  std::string_view base = name.substr(0, point);
  std::string_view extension =
      point == std::string_view::npos ? std::string_view{} : name.substr(point + 1);
  if (base.empty() || base.size() > kNameLength) return false;
  if (point != std::string_view::npos && (extension.empty() || extension.size() > kExtensionLength))
    return false;
  return std::all_of(base.begin(), base.end(), is_dos_name_char) &&
         std::all_of(extension.begin(), extension.end(), is_dos_name_char);
}

std::optional<DosPattern> DosPattern::parse(std::string_view pattern) {
  if (pattern.empty()) pattern = "*.*";
  size_t point = pattern.find('.');
  std::string_view base = pattern.substr(0, point);
  std::string_view extension =
      point == std::string_view::npos ? std::string_view{} : pattern.substr(point + 1);
  if (extension.find('.') != std::string_view::npos) return std::nullopt;
  DosPattern result;
  if (!lay_out_part(base, result.layout_.data(), kNameLength) ||
      !lay_out_part(extension, result.layout_.data() + kNameLength, kExtensionLength))
    return std::nullopt;
  auto all_wild = [&](size_t from, size_t width) {
    return std::all_of(result.layout_.begin() + from, result.layout_.begin() + from + width,
                       [](char c) { return c == '?'; });
  };
  result.any_base_ = all_wild(0, kNameLength);
  result.any_extension_ = all_wild(kNameLength, kExtensionLength);
  return result;
}

// A search matches every name of a folder, most often against `*.*` or
// `*.EXT`: a part that is all `?` is passed over, the other one compared
// in place, without laying the name out.
bool DosPattern::matches(std::string_view upper_name) const {
  if (any_base_ && any_extension_) return true;
  size_t point = std::min(upper_name.find('.'), upper_name.size());
  auto part_matches = [&](std::string_view part, size_t from, size_t width) {
    for (size_t i = 0; i < width; ++i) {
      char c = i < part.size() ? part[i] : ' ';
      if (layout_[from + i] != '?' && layout_[from + i] != c) return false;
    }
    return true;
  };
  if (!any_base_ && !part_matches(upper_name.substr(0, point), 0, kNameLength)) return false;
  std::string_view extension = point < upper_name.size() ? upper_name.substr(point + 1) : std::string_view{};
  return any_extension_ || part_matches(extension, kNameLength, kExtensionLength);
}

bool dos_match(std::string_view upper_name, std::string_view pattern) {
  std::optional<DosPattern> parsed = DosPattern::parse(pattern);
  return parsed && parsed->matches(upper_name);
}

}  // namespace vandrel::platform
