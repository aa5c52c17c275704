#pragma once
// Loading call signs and names into the callbook from the files a sysop has:
// CSV files of `call,name` rows and the EN.dat file of the US licence data.
// A call sign already stored gets the name imported last.

#include <functional>
#include <istream>
#include <optional>
#include <string>

#include "callbookd/callbook_store.h"

namespace vandrel::callbook {

/// What an import did.
struct ImportCount {
  long long stored = 0;   ///< rows stored (new or updated)
  long long skipped = 0;  ///< rows left out as unusable
  /// The line number of a last line without a line end: a file cut short
  /// (a download that broke off) ends so.
  std::optional<long long> cut_line;
};

/// Told the rows stored so far, every few thousand rows, for a progress
/// display; may be empty.
using ProgressNote = std::function<void(long long stored)>;

/// Imports CSV rows of two fields, call sign and name; a first row
/// `call,name` (in any case) is a header and empty lines are passed over.
/// A row of another shape or with an unusable call sign raises error 5
/// naming `source` and the line: a sysop's own file should be fixed, not
/// half loaded. A last row without a line end is stored as it stands (and
/// its line told in `cut_line`).
ImportCount import_csv(CallbookStore& store, std::istream& in, const std::string& source,
                       const ProgressNote& progress = {});

/// Imports the EN records of a ULS EN.dat file. That file is the licence
/// authority's, with records of clubs and other entities that have no first
/// name: such lines and any other unusable ones are skipped and counted.
/// Fields are taken as they stand, quotes included (the file quotes
/// nothing). Its lines all end with a line end: a last line without one was
/// cut short, and is left out (its name may be cut too) and told in
/// `cut_line`.
ImportCount import_uls(CallbookStore& store, std::istream& in, const ProgressNote& progress = {});

}  // namespace vandrel::callbook
