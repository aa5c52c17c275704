#pragma once
// The figures a sysop asks for with `callbookd stats`, SIGUSR1 or the
// figures call of the protocol: what the callbook holds and where it came
// from, and what the server answered since it started.

#include <chrono>
#include <string>

#include "callbookd/callbook_store.h"

namespace vandrel::callbook {

/// "2026-12-31 22:05:01" for a moment, in UTC.
std::string utc_text(std::chrono::system_clock::time_point moment);

/// Lines on the callbook at `db`: the calls held, and the last import
/// (time, files, rows, replaced or merged).
std::string callbook_figures(CallbookStore& store, const std::string& db);

/// What a server answered since it started.
struct LookupCounts {
  std::chrono::system_clock::time_point since = std::chrono::system_clock::now();
  long long lookups = 0;
  long long hits = 0;    ///< answered with a name
  long long misses = 0;  ///< not held, or held without a name
};

/// A line on the lookups since the start.
std::string lookup_figures(const LookupCounts& counts);

}  // namespace vandrel::callbook
