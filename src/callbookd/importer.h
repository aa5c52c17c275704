#pragma once
// Loading call signs and names into the callbook from the files a sysop has:
// CSV files of `call,name` rows and the EN.dat file of the US licence data.
// A call sign already stored gets the name imported last.

#include <istream>
#include <string>

#include "callbookd/callbook_store.h"

namespace vandrel::callbook {

/// What an import did.
struct ImportCount {
  long long stored = 0;   ///< rows stored (new or updated)
  long long skipped = 0;  ///< rows left out as unusable
};

/// Imports CSV rows of two fields, call sign and name; a first row
/// `call,name` (in any case) is a header and empty lines are passed over.
/// A row of another shape or with an unusable call sign raises error 5
/// naming `source` and the line: a sysop's own file should be fixed, not
/// half loaded.
ImportCount import_csv(CallbookStore& store, std::istream& in, const std::string& source);

/// Imports the EN records of a ULS EN.dat file. That file is the licence
/// authority's, with records of clubs and other entities that have no first
/// name: such lines and any other unusable ones are skipped and counted.
ImportCount import_uls(CallbookStore& store, std::istream& in);

}  // namespace vandrel::callbook
