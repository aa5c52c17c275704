#pragma once
// How a listing sets out its files: each file's entry (name and size), the
// entry's cell of 20 characters, and rows of four cells printed in 79
// characters, so that a row fits an 80-column screen.

#include <cstdint>
#include <string>
#include <string_view>

namespace vandrel::services {

/// The width of one cell and the cells of one row.
inline constexpr size_t kListingCellWidth = 20;
inline constexpr int kListingCellsPerRow = 4;
/// The printed width of a full row: the last cell loses its last character.
inline constexpr size_t kListingRowWidth = 79;

/// The listing entry of a file: its name filled with blanks to 13
/// characters, directly followed by its size in digits.
std::string listing_entry(std::string_view name, uint64_t size);

/// One row of the listing under construction.
class ListingRow {
 public:
  /// Adds the cell of `entry`: the entry filled with blanks to 20
  /// characters, or its first 20 characters.
  void add(std::string_view entry);
  bool full() const { return cells_ == kListingCellsPerRow; }
  bool empty() const { return cells_ == 0; }
  /// The row as written: a full row cut to 79 characters, a partial one
  /// whole, trailing blanks included.
  std::string_view printed() const;
  void clear();

 private:
  std::string text_;
  int cells_ = 0;
};

}  // namespace vandrel::services
