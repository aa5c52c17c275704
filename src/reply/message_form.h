#pragma once
// The form of a message in the BBS's import file, for the writer of replies
// and the mender of a reply file's end alike: the header line, the line
// that ends a message and the line end.

#include <string>
#include <string_view>

namespace vandrel::message_form {

/// Every line the program writes ends so.
inline constexpr std::string_view kLineEnd = "\r\n";
/// The line that ends a message, as the program writes it.
inline constexpr std::string_view kEndLine = "/EX";
/// A DOS end-of-file mark: the BBS's importer stops reading at it.
inline constexpr char kEndOfFileMark = '\x1a';
/// What opens a header line: the send command of a private message.
inline constexpr std::string_view kSendCommand = "SP ";
/// What stands between the address and the sender in a header line.
inline constexpr std::string_view kSenderMark = " < ";

/// The header line of a message to `address` from `sender` (without its
/// line end): "SP Q1AAA@Q9BBS < REQDIR".
inline std::string header_line(std::string_view address, std::string_view sender) {
  std::string line;
  line.reserve(6 + address.size() + sender.size());
  line += kSendCommand;
  line += address;
  line += kSenderMark;
  line += sender;
  return line;
}

/// Whether `line` (without its line end) opens a message in the import
/// form: a send command of two letters ("SP", "SB", "ST") and a blank.
inline bool is_header_line(std::string_view line) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return line.size() >= 3 && (line[0] == 'S' || line[0] == 's') && letter(line[1]) && line[2] == ' ';
}

/// `size` bytes of blank lines, which the importer passes over: blanks, each
/// line ended by a line end (a last piece shorter than a line end is all
/// blanks). A broken reply that may not be cut becomes these in place.
inline std::string blank_lines(size_t size) {
  std::string blanks(size, ' ');
  for (size_t end = 78; end + 2 <= size; end += 80) {
    blanks[end] = '\r';
    blanks[end + 1] = '\n';
  }
  if (size >= 2) {
    blanks[size - 2] = '\r';
    blanks[size - 1] = '\n';
  }
  return blanks;
}

}  // namespace vandrel::message_form
