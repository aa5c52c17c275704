#pragma once
// DOS file names and the DOS wild-card rules, without any system call, so
// that every host build of the directory search matches names alike.
//
// A DOS name is one to eight characters, optionally a point and one to three
// more. A pattern is matched the way DOS matches it: name and extension are
// laid out as 8 + 3 blank-filled characters, `*` fills the rest of its part
// with `?`, and `?` matches any one character or the blank filling (so it
// matches nothing at the end of the name or of the extension).

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::platform {

/// `c` with a-z turned to A-Z; every other byte stays.
inline char dos_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

/// `name` with a-z turned to A-Z.
std::string dos_upper(std::string_view name);

/// Whether `c` may stand in a DOS name: not a blank, a control character
/// (0 to 31, 127) or one of `"*+,/:;<=>?[\]|`, and not the point.
bool is_dos_name_char(char c);

/// Whether `name` is a valid DOS name (`INDEX`, `VANDCONF.CFG`): one to eight
/// name characters, optionally a point and one to three more.
bool is_valid_dos_name(std::string_view name);

/// A pattern in the 8 + 3 layout DOS compares names against.
class DosPattern {
 public:
  /// The pattern for `pattern` (`*.ZIP`, `A?C.*`, `INDEX`); an empty one is
  /// `*.*`. Nothing when the pattern holds a character no name may hold or a
  /// second point. As in DOS, a part longer than 8 (or 3) characters is cut,
  /// and characters after a `*` in the same part are ignored.
  static std::optional<DosPattern> parse(std::string_view pattern);

  /// Whether the upper-cased valid DOS name `upper_name` matches.
  bool matches(std::string_view upper_name) const;

 private:
  std::array<char, 11> layout_{};
  bool any_base_ = false;       // the name part is all `?`
  bool any_extension_ = false;  // so is the extension
};

/// Whether the upper-cased valid DOS name `upper_name` matches `pattern`
/// (false for an invalid pattern).
bool dos_match(std::string_view upper_name, std::string_view pattern);

}  // namespace vandrel::platform
