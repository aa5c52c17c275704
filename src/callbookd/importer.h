#pragma once
// Loading call signs and names into the callbook from the files a sysop has:
// CSV files of `call,name` rows and the EN.dat file of the US licence data.
// A call sign already stored gets the name imported last; an empty name
// stores the call without a name (no greeting), never keeps an older one.

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "callbookd/callbook_store.h"

namespace vandrel::callbook {

/// A row that could not be used, by its line.
struct BadRow {
  long long line = 0;
  std::string why;
};

/// How many bad rows an import lists; the rest are counted.
inline constexpr size_t kBadRowsListed = 100;

/// What an import did (or, without a store, would do).
struct ImportCount {
  long long stored = 0;   ///< rows stored (new or updated)
  long long no_name = 0;  ///< of them, rows that hold the call without a name
  long long passed = 0;   ///< rows of no concern (other entities of a licence, other records)
  long long bad = 0;      ///< rows that cannot be used
  std::vector<BadRow> bad_rows;  ///< the first `kBadRowsListed` of them
  /// The line number of a last line without a line end: a file cut short
  /// (a download that broke off) ends so.
  std::optional<long long> cut_line;
};

/// Told the rows read so far, every few thousand rows, for a progress
/// display; may be empty. It may raise to stop the import.
using ProgressNote = std::function<void(long long rows)>;

/// Imports CSV rows of two fields, call sign and name; a first row
/// `call,name` (in any case) is a header and empty lines are passed over.
/// The last row of a call sign wins; an empty name removes the name. A
/// row of another shape or with an unusable call sign is bad: the file is
/// read to its end, every bad row counted (and listed), and from the first
/// one on nothing more is stored (the caller throws the import away: a
/// sysop's own file should be fixed, not half loaded). A last row without a
/// line end is stored as it stands (and its line told in `cut_line`).
/// Without a store (`store` null) nothing is stored at all.
ImportCount import_csv(CallbookStore* store, std::istream& in, const std::string& source,
                       const ProgressNote& progress = {});

/// Imports the EN records of a ULS EN.dat file. The licensee's row (entity
/// type L) names the holder of a call sign: its first name, or no name when
/// it has none (a club, a call re-issued to one), never an older holder's.
/// Rows of other entity types (the contact of a club licence) and other
/// records are passed over. Fields are taken as they stand, quotes included
/// (the file quotes nothing). EN records too short or with an unusable call
/// sign are bad and left out. Its lines all end with a line end: a last line
/// without one was cut short, is left out (its name may be cut too) as bad,
/// and told in `cut_line`.
ImportCount import_uls(CallbookStore* store, std::istream& in, const ProgressNote& progress = {});

}  // namespace vandrel::callbook
