/*
 * Cuts a line at its bars into views of the caller's text, without copying, and stops after the
 * ninth field.
 */
#include "callbookd/uls_record.h"

#include <array>

namespace vandrel::callbook {

std::optional<UlsEntry> parse_uls_line(std::string_view line) {
  constexpr size_t kWanted = 9;
  std::array<std::string_view, kWanted> fields;
  size_t count = 0;
  while (count < kWanted) {
    size_t bar = line.find('|');
    // With no bar left, `npos` as the length takes the rest of the line.
    fields[count++] = line.substr(0, bar);
    if (bar == std::string_view::npos) break;
    line.remove_prefix(bar + 1);
  }
  if (count < kWanted || fields[0] != "EN") return std::nullopt;
  if (fields[4].empty() || fields[8].empty()) return std::nullopt;
  return UlsEntry{fields[4], fields[8]};
}

}  // namespace vandrel::callbook
