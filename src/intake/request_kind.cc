/*
 * Sorts a subject by its upper-cased first word; the branch order matters, since INDEX also begins
 * with I.
 */
#include "intake/request_kind.h"

#include "intake/subject_words.h"

namespace vandrel {

RequestClass classify(std::string_view subject) {
  std::array<std::string, 5> words = SplitSubject(subject);
  const std::string& first = words[0];
  RequestClass asked;
  // Catching the empty word here keeps the later front() valid.
  if (first.empty() || first.front() == 'W') {
    asked.kind = words[1].empty() ? RequestKind::kCatalogue : RequestKind::kListing;
    asked.area_word = std::move(words[1]);
    asked.argument = std::move(words[2]);
  } else if (first == "FIND" || first == "INDEX") {
    asked.kind = RequestKind::kSearch;
    // Joined before words[1] is moved out: "FIND RED FOX" gives the phrase "RED FOX" and area word
    // "RED".
    asked.argument = search_text(words);
    asked.area_word = std::move(words[1]);
  } else if (first.front() == 'I') {
    asked.kind = RequestKind::kInformation;
  }
  return asked;
}

}  // namespace vandrel
