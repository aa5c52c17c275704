/*
 * Reads a file row by row, brings call and name to their normal form and hands them to `Puts`,
 * which passes them to a `SortedPuts` when there is a store and otherwise only counts them. The
 * two loops treat bad rows differently: the CSV one stops storing at the first but reads on to
 * count the rest, the ULS one leaves the row out and goes on storing.
 */
#include "callbookd/importer.h"

#include <vector>

#include "callbookd/call_sign.h"
#include "callbookd/csv_reader.h"
#include "callbookd/lf_lines.h"
#include "callbookd/sorted_puts.h"
#include "callbookd/uls_record.h"
#include "base/text.h"

namespace vandrel::callbook {
namespace {

bool is_header(const std::vector<std::string>& fields) {
  return fields.size() == 2 && text::equal_ignoring_case(text::trim_blanks(fields[0]), "call") &&
         text::equal_ignoring_case(text::trim_blanks(fields[1]), "name");
}

bool is_empty_line(const std::vector<std::string>& fields) {
  return fields.size() == 1 && fields[0].empty();
}

constexpr long long kProgressEvery = 16384;

// Counts the rows read and tells the progress every few thousand.
class RowCounter {
 public:
  explicit RowCounter(const ProgressNote& progress) : progress_(progress) {}
  void next() {
    // The first note comes at row 16384, so a shorter file gives none; an empty `progress` is
    // never called.
    if (++rows_ % kProgressEvery == 0 && progress_) progress_(rows_);
  }

 private:
  const ProgressNote& progress_;
  long long rows_ = 0;
};

void note_bad(ImportCount& count, long long line, std::string why) {
  ++count.bad;
  // With 100 listed at most, the 101st bad row raises `bad` to 101 but adds no text, which bounds
  // the memory a wholly bad file takes.
  if (count.bad_rows.size() < kBadRowsListed) count.bad_rows.push_back({line, std::move(why)});
}

// The rows to store, sorted by call sign on their way; none without a store.
class Puts {
 public:
  explicit Puts(CallbookStore* store) {
    if (store) puts_.emplace(*store);
  }
  void add(ImportCount& count, std::string_view call, std::string_view name) {
    if (puts_) puts_->add(call, name);
    // Counted even without a store or after `stop`, so a trial run gives the figures of a real
    // one.
    ++count.stored;
    if (name.empty()) ++count.no_name;
  }
  void flush() {
    if (puts_) puts_->flush();
  }
  // Stores nothing more (the file is bad; the import will be thrown away).
  void stop() { puts_.reset(); }

 private:
  std::optional<SortedPuts> puts_;
};

}  // namespace

ImportCount import_csv(CallbookStore* store, std::istream& in, const std::string& source,
                       const ProgressNote& progress) {
  CsvReader reader(in, source);
  Puts puts(store);
  ImportCount count;
  RowCounter rows(progress);
  std::vector<std::string> fields;
  bool first = true;
  while (reader.next(fields)) {
    rows.next();
    // Only the very first record can be a header; an empty first line uses up that chance.
    bool header = first && reader.broken().empty() && is_header(fields);
    first = false;
    if (header || (reader.broken().empty() && is_empty_line(fields))) continue;
    // A call is set only when there are two fields, which makes `fields[1]` below valid.
    auto call = fields.size() == 2 ? normal_call(fields[0]) : std::nullopt;
    if (!reader.broken().empty() || !call) {
      if (!reader.broken().empty()) {
        note_bad(count, reader.broken_line(), reader.broken());
      } else {
        note_bad(count, reader.line(),
                 fields.size() != 2 ? "a row must hold two fields, call and name" : "no usable call sign");
      }
      puts.stop();
      continue;
    }
    puts.add(count, *call, normal_name(fields[1]));
    if (reader.last_record_cut()) count.cut_line = reader.line();
  }
  puts.flush();
  return count;
}

ImportCount import_uls(CallbookStore* store, std::istream& in, const ProgressNote& progress) {
  Puts puts(store);
  ImportCount count;
  RowCounter rows(progress);
  LfLines lines(in);
  std::string_view line;
  bool ended = false;
  long long number = 0;
  while (lines.next(line, ended)) {
    ++number;
    rows.next();
    if (!ended) {  // the line ended with the file, not with a line end
      count.cut_line = number;
      note_bad(count, number, "the last line has no line end; the file looks cut short, and the line was left out");
      break;
    }
    // `LfLines` leaves the carriage return of a CRLF ending in the line, where it would become
    // part of the last field.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Tested before parsing, so that a short record of another type counts as passed, not as bad.
    if (!is_en_record(line)) {
      ++count.passed;
      continue;
    }
    auto entry = parse_uls_line(line);
    if (!entry) {
      note_bad(count, number, "an EN record of fewer than nine fields");
      continue;
    }
    if (entry->entity_type != kLicensee) {
      ++count.passed;
      continue;
    }
    auto call = normal_call(entry->call);
    if (!call) {
      note_bad(count, number, "no usable call sign");
      continue;
    }
    puts.add(count, *call, normal_name(entry->first_name));
  }
  puts.flush();
  return count;
}

}  // namespace vandrel::callbook
