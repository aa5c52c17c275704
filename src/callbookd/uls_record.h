#pragma once
// The entity records of the public US amateur licence database (the file
// EN.dat of the ULS downloads): one record a line, fields separated by `|`,
// the record type "EN" in field 1, the call sign in field 5, the entity type
// in field 6 ("L" for the licensee; "CL" and others for contacts of a club
// or a trustee) and the first name in field 9 (fields counted from 1).

#include <optional>
#include <string_view>

namespace vandrel::callbook {

/// The entity type of the licensee's own row.
inline constexpr std::string_view kLicensee = "L";

/// The fields of one EN record that the callbook takes.
struct UlsEntry {
  std::string_view call;
  std::string_view entity_type;
  std::string_view first_name;  ///< empty for a club and any licensee without one
};

/// Whether the line (without its line end) is an EN record at all.
bool is_en_record(std::string_view line);

/// The entry of one EN record, or nothing when it has fewer than nine fields.
std::optional<UlsEntry> parse_uls_line(std::string_view line);

}  // namespace vandrel::callbook
