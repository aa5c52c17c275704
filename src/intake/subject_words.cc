#include "intake/subject_words.h"

#include "base/text.h"

namespace vandrel {

// A blank closes the current word only when the word "compares greater than
// a blank": it is not empty and its first character is above code 32. So a
// word that begins with a control character swallows the next word too.
std::array<std::string, 5> SplitSubject(std::string_view subject) {
  std::array<std::string, 5> words;
  size_t current = 0;
  for (char c : subject) {
    if (current >= words.size()) break;
    std::string& word = words[current];
    if (c != ' ') {
      word += text::upper(c);
    } else if (!word.empty() && static_cast<unsigned char>(word.front()) > 32) {
      ++current;
    }
  }
  return words;
}

std::string search_text(const std::array<std::string, 5>& words) {
  std::string joined = words[1] + " " + words[2] + " " + words[3] + " " + words[4];
  return std::string(text::trim_blanks(joined));
}

}  // namespace vandrel
