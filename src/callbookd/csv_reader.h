#pragma once
// A reader of CSV text as RFC 4180 describes it: fields separated by commas,
// records by line ends (CR LF, or a lone LF or CR as files written on other
// systems have them), fields in double quotes holding commas, line ends and
// doubled quotes. Two leniencies for files written by hand: blanks around a
// quoted field are dropped, and a double quote inside an unquoted field is
// kept as it is.

#include <istream>
#include <string>
#include <vector>

namespace vandrel::callbook {

class CsvReader {
 public:
  /// `source` names the input in error reports.
  CsvReader(std::istream& in, std::string source);

  /// Reads the next record into `fields`; false at the end of the input.
  /// An empty line is a record of one empty field. A UTF-8 byte order mark
  /// at the start of the input is skipped. A record that cannot be read (a
  /// quoted field that is never closed or is followed by anything but
  /// blanks and a comma or a line end) is read past to the end of its line
  /// (of the input, for a quote never closed) and told by `broken`, so that
  /// every broken record of a file can be listed in one run.
  bool next(std::vector<std::string>& fields);

  /// What is wrong with the record last read; empty when it was read whole.
  const std::string& broken() const { return broken_; }
  /// The line of what is wrong (a quote never closed: the line it opens on).
  int broken_line() const { return broken_line_; }

  /// The line on which the record last read begins, counted from 1.
  int line() const { return record_line_; }
  /// Whether the record last read ended with the input rather than with a
  /// line end.
  bool last_record_cut() const { return cut_; }

 private:
  bool read_quoted(std::string& field);
  // The input a block at a time: the next byte, taken or left in place
  // (the end of file as `std::char_traits<char>::eof()`), and a run of
  // bytes up to the first for which `ends` holds, added to `field`.
  bool fill();
  int get();
  int peek();
  template <typename Ends>
  void take_run(std::string& field, Ends ends);
  [[noreturn]] void fail(int line, const char* what);
  bool read_record(std::vector<std::string>& fields);
  void skip_line();
  // Consumes the rest of a CR LF pair after a CR.
  void finish_line_end(int c);

  std::istream& in_;
  std::string source_;
  std::vector<char> buffer_;
  size_t at_ = 0;
  size_t end_ = 0;
  int line_ = 1;
  int record_line_ = 0;
  bool started_ = false;
  bool cut_ = false;
  std::string broken_;
  int broken_line_ = 0;
};

}  // namespace vandrel::callbook
