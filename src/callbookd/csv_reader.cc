#include "callbookd/csv_reader.h"

#include "platform/error.h"

namespace vandrel::callbook {
namespace {

constexpr int kEnd = std::char_traits<char>::eof();

}  // namespace

CsvReader::CsvReader(std::istream& in, std::string source) : in_(in), source_(std::move(source)) {}

void CsvReader::fail(int line, const char* what) const {
  throw Error(kIllegalFunctionCall, source_ + " line " + std::to_string(line) + ": " + what);
}

namespace {

bool all_blanks(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

void CsvReader::finish_line_end(int c) {
  if (c == '\r' && in_.peek() == '\n') in_.get();
  ++line_;
}

bool CsvReader::next(std::vector<std::string>& fields) {
  fields.clear();
  if (!started_) {
    started_ = true;
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    if (in_.peek() == static_cast<unsigned char>(kBom[0])) {
      std::string start(3, '\0');
      in_.read(start.data(), 3);
      if (start != kBom) fail(1, "the file starts with a damaged byte order mark");
    }
  }
  if (in_.peek() == kEnd) return false;
  record_line_ = line_;
  std::string field;
  bool quoted_done = false;  // a closing quote was just read
  for (;;) {
    int c = in_.get();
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
    int c = in_.get();
    if (c == kEnd) fail(opened_on, "a quoted field is not closed");
    if (c == '"') {
      if (in_.peek() != '"') return true;
      in_.get();
    } else if (c == '\n' || (c == '\r' && in_.peek() != '\n')) {
      ++line_;
    }
    field += static_cast<char>(c);
  }
}

}  // namespace vandrel::callbook
