/*
 * Builds listing entries and packs them into fixed-width cells in one growing string, with a
 * counter that decides when the row is full.
 */
#include "services/listing_columns.h"

namespace vandrel::services {
namespace {
constexpr size_t kEntryNameWidth = 13;
}

std::string listing_entry(std::string_view name, uint64_t size) {
  std::string entry(name);
  // Only shorter names are filled; a longer one stays whole and pushes the size right.
  if (entry.size() < kEntryNameWidth) entry.resize(kEntryNameWidth, ' ');
  entry += std::to_string(size);
  return entry;
}

// A full row must be cleared before the next add, since a fifth cell would make `full()` false
// again.
void ListingRow::add(std::string_view entry) {
  std::string_view cell = entry.substr(0, kListingCellWidth);
  text_ += cell;
  text_.append(kListingCellWidth - cell.size(), ' ');
  ++cells_;
}

std::string_view ListingRow::printed() const {
  std::string_view row(text_);
  return full() ? row.substr(0, kListingRowWidth) : row;
}

void ListingRow::clear() {
  text_.clear();
  cells_ = 0;
}

}  // namespace vandrel::services
