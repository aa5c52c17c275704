#pragma once
// The entity records of the public US amateur licence database (the file
// EN.dat of the ULS downloads): one record a line, fields separated by `|`,
// the record type "EN" in field 1, the call sign in field 5 and the
// licensee's first name in field 9 (fields counted from 1).

#include <optional>
#include <string_view>

namespace vandrel::callbook {

/// A call sign and the first name it was licensed to, in the line read.
struct UlsEntry {
  std::string_view call;
  std::string_view first_name;
};

/// The entry of one line of EN.dat (without its line end), or nothing when
/// the line is no EN record, has fewer than nine fields, or lacks a call sign
/// or a first name (clubs and other entities have none).
std::optional<UlsEntry> parse_uls_line(std::string_view line);

}  // namespace vandrel::callbook
