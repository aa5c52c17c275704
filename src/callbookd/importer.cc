/*
 * Turns the records of two file formats into normalised pairs of call sign and name and hands them
 * to `SortedPuts`, which is flushed after the last record. A bad CSV row raises an error, while an
 * unusable ULS line is counted and passed over. Neither importer begins or commits a transaction
 * itself; that is left to the caller.
 */
#include "callbookd/importer.h"

#include <vector>

#include "callbookd/call_sign.h"
#include "callbookd/csv_reader.h"
#include "callbookd/lf_lines.h"
#include "callbookd/sorted_puts.h"
#include "callbookd/uls_record.h"
#include "platform/error.h"
#include "base/text.h"

namespace vandrel::callbook {
namespace {

bool is_header(const std::vector<std::string>& fields) {
  return fields.size() == 2 && text::equal_ignoring_case(text::trim_blanks(fields[0]), "call") &&
         text::equal_ignoring_case(text::trim_blanks(fields[1]), "name");
}

// A line of blanks is not empty in this sense and is refused for its number of fields.
bool is_empty_line(const std::vector<std::string>& fields) {
  return fields.size() == 1 && fields[0].empty();
}

constexpr long long kProgressEvery = 16384;

// Calls back at 16384, 32768 and so on; a file with fewer rows gives no note.
void note(const ProgressNote& progress, long long stored) {
  if (progress && stored % kProgressEvery == 0) progress(stored);
}

}  // namespace

ImportCount import_csv(CallbookStore& store, std::istream& in, const std::string& source,
                       const ProgressNote& progress) {
  CsvReader reader(in, source);
  SortedPuts puts(store);
  ImportCount count;
  std::vector<std::string> fields;
  bool first = true;
  while (reader.next(fields)) {
    // Only the first record can be a header; a later `call,name` is treated as a row.
    bool header = first && is_header(fields);
    first = false;
    if (header || is_empty_line(fields)) continue;
    // Called only when an error is raised, so good rows do not pay for building the text.
    auto where = [&] { return source + " line " + std::to_string(reader.line()) + ": "; };
    if (fields.size() != 2) {
      throw Error(kIllegalFunctionCall, where() + "a row must hold two fields, call and name");
    }
    auto call = normal_call(fields[0]);
    if (!call) throw Error(kIllegalFunctionCall, where() + "no usable call sign");
    puts.add(*call, normal_name(fields[1]));
    ++count.stored;
    note(progress, count.stored);
    if (reader.last_record_cut()) count.cut_line = reader.line();
  }
  puts.flush();
  return count;
}

ImportCount import_uls(CallbookStore& store, std::istream& in, const ProgressNote& progress) {
  SortedPuts puts(store);
  ImportCount count;
  LfLines lines(in);
  std::string_view line;
  bool ended = false;
  long long number = 0;
  while (lines.next(line, ended)) {
    ++number;
    if (!ended) {  // the line ended with the file, not with a line end
      count.cut_line = number;
      ++count.skipped;
      break;
    }
    // Drops the CR of a CR LF line end, which would otherwise stay in the last field.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto entry = parse_uls_line(line);
    // A line that does not parse becomes a missing call sign and an empty name, so the one test
    // below covers every reason to skip.
    auto call = entry ? normal_call(entry->call) : std::nullopt;
    std::string name = entry ? normal_name(entry->first_name) : std::string();
    if (!call || name.empty()) {
      ++count.skipped;
      continue;
    }
    puts.add(*call, name);
    ++count.stored;
    note(progress, count.stored);
  }
  puts.flush();
  return count;
}

}  // namespace vandrel::callbook
