#include "callbookd/csv_reader.h"


namespace vandrel::callbook {
namespace {

constexpr int kEnd = std::char_traits<char>::eof();

// The input is read in blocks of this size.
constexpr size_t kBufferBytes = 64 << 10;

// Bytes that end a run of plain text in a field: in an unquoted field the
// separators, line ends and a quote; in a quoted field the quote and the
// line ends (counted).
bool ends_unquoted_run(char c) { return c == ',' || c == '\n' || c == '\r' || c == '"'; }
bool ends_quoted_run(char c) { return c == '"' || c == '\n' || c == '\r'; }

}  // namespace

CsvReader::CsvReader(std::istream& in, std::string source)
    : in_(in), source_(std::move(source)), buffer_(kBufferBytes) {}

bool CsvReader::fill() {
  in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  at_ = 0;
  end_ = static_cast<size_t>(in_.gcount());
  return end_ > 0;
}

int CsvReader::get() {
  if (at_ == end_ && !fill()) return kEnd;
  return static_cast<unsigned char>(buffer_[at_++]);
}

int CsvReader::peek() {
  if (at_ == end_ && !fill()) return kEnd;
  return static_cast<unsigned char>(buffer_[at_]);
}

template <typename Ends>
void CsvReader::take_run(std::string& field, Ends ends) {
  size_t from = at_;
  while (at_ < end_ && !ends(buffer_[at_])) ++at_;
  field.append(buffer_.data() + from, at_ - from);
}

namespace {

// A record found broken, caught where the record is read.
struct Broken {};

}  // namespace

void CsvReader::fail(int line, const char* what) {
  broken_ = what;
  broken_line_ = line;
  throw Broken{};
}

void CsvReader::skip_line() {
  for (int c = get(); c != kEnd; c = get()) {
    if (c == '\n' || c == '\r') {
      finish_line_end(c);
      return;
    }
  }
  cut_ = true;
}

namespace {

bool all_blanks(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

void CsvReader::finish_line_end(int c) {
  if (c == '\r' && peek() == '\n') get();
  ++line_;
}

bool CsvReader::next(std::vector<std::string>& fields) {
  broken_.clear();
  try {
    return read_record(fields);
  } catch (const Broken&) {
    fields.clear();
    skip_line();
    return true;
  }
}

bool CsvReader::read_record(std::vector<std::string>& fields) {
  fields.clear();
  if (!started_) {
    started_ = true;
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    if (peek() == static_cast<unsigned char>(kBom[0])) {
      std::string start;
      for (int i = 0; i < 3 && peek() != kEnd; ++i) start += static_cast<char>(get());
      record_line_ = 1;
      if (start != kBom) fail(1, "the file starts with a damaged byte order mark");
    }
  }
  if (peek() == kEnd) return false;
  record_line_ = line_;
  cut_ = false;
  std::string field;
  bool quoted_done = false;  // a closing quote was just read
  for (;;) {
    if (!quoted_done) take_run(field, ends_unquoted_run);
    int c = get();
    if (c == kEnd || c == '\n' || c == '\r') {
      fields.push_back(std::move(field));
      cut_ = c == kEnd;
      if (c != kEnd) finish_line_end(c);
      return true;
    }
    if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
      quoted_done = false;
    } else if (quoted_done) {
      if (c != ' ') fail(line_, "text after the closing quote of a field");
    } else if (c == '"' && all_blanks(field)) {
      field.clear();
      quoted_done = read_quoted(field);
    } else {
      field += static_cast<char>(c);
    }
  }
}

// Reads a quoted field after its opening quote, up to its closing quote.
// Line ends inside it are part of the text and are kept as written.
bool CsvReader::read_quoted(std::string& field) {
  int opened_on = line_;
  for (;;) {
    take_run(field, ends_quoted_run);
    int c = get();
    if (c == kEnd) fail(opened_on, "a quoted field is not closed");
    if (c == '"') {
      if (peek() != '"') return true;
      get();
    } else if (c == '\n' || (c == '\r' && peek() != '\n')) {
      ++line_;
    }
    field += static_cast<char>(c);
  }
}

}  // namespace vandrel::callbook
