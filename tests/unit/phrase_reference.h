#pragma once
// Plain, obviously right versions of the phrase search, for the fast search
// to be compared against: lines are cut one by one, both sides upper-cased
// and searched with std::string::find.

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::testing {

inline std::string reference_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

/// The first place at or after `from` where `phrase` stands in `text`,
/// a-z taken as A-Z.
inline size_t reference_find(std::string_view text, std::string_view phrase, size_t from = 0) {
  return reference_upper(text).find(reference_upper(phrase), from);
}

/// The lines of `text`, each ended by CR LF, a lone CR or a lone LF; the
/// last needs no line end.
inline std::vector<std::string> reference_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

/// The lines of `text` that the index search must hand out for `phrase`.
inline std::vector<std::string> reference_matching_lines(std::string_view text, std::string_view phrase) {
  std::vector<std::string> out;
  for (const std::string& line : reference_lines(text)) {
    if (line.empty()) continue;
    if (reference_find(line, phrase) != std::string::npos) out.push_back(line);
  }
  return out;
}

}  // namespace vandrel::testing
