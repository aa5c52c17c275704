/*
 * Cuts a record at its bars without copying: the entry's views point into the caller's line, which
 * must outlive them.
 */
#include "callbookd/uls_record.h"

#include <array>

namespace vandrel::callbook {

bool is_en_record(std::string_view line) { return line.starts_with("EN|") || line == "EN"; }

std::optional<UlsEntry> parse_uls_line(std::string_view line) {
  constexpr size_t kWanted = 9;
  std::array<std::string_view, kWanted> fields;
  size_t count = 0;
  while (count < kWanted) {
    size_t bar = line.find('|');
    fields[count++] = line.substr(0, bar);
    // No bar follows the last field: "EN|7" stops here with count 2 and yields nothing.
    if (bar == std::string_view::npos) break;
    line.remove_prefix(bar + 1);
  }
  if (count < kWanted || fields[0] != "EN") return std::nullopt;
  return UlsEntry{fields[4], fields[5], fields[8]};
}

}  // namespace vandrel::callbook
