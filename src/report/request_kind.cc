/*
 * Sorts a logged subject into a request kind by its first word, and names each kind for readers
 * and for scripts. Both name lookups end in the same fallback, so a value outside the enumeration
 * reads as not recognized.
 */
#include "report/request_kind.h"

#include "intake/subject_words.h"

namespace vandrel::report {

std::string_view kind_label(RequestKind kind) {
  switch (kind) {
    case RequestKind::kCatalogue: return "Catalogue";
    case RequestKind::kListing: return "Listing";
    case RequestKind::kSearch: return "Search";
    case RequestKind::kInformation: return "Information";
    case RequestKind::kNotRecognized: break;
  }
  return "Not recognized";
}

std::string_view kind_key(RequestKind kind) {
  switch (kind) {
    case RequestKind::kCatalogue: return "catalogue";
    case RequestKind::kListing: return "listing";
    case RequestKind::kSearch: return "search";
    case RequestKind::kInformation: return "information";
    case RequestKind::kNotRecognized: break;
  }
  return "not_recognized";
}

void tell_request(std::string_view subject, Request& request) {
  std::array<std::string, 5> words = SplitSubject(subject);
  const std::string& first = words[0];
  // The caller may reuse the request, so a catalogue request would otherwise keep the area of an
  // earlier listing.
  request.area.clear();
  request.pattern.clear();
  request.phrase.clear();
  // The test for empty comes first because front() needs a character; the branches below rely on
  // it too.
  if (first.empty() || first.front() == 'W') {
    if (words[1].empty()) {
      request.kind = RequestKind::kCatalogue;
    } else {
      request.kind = RequestKind::kListing;
      request.area = words[1];
      request.pattern = words[2];
    }
  } else if (first == "FIND" || first == "INDEX") {
    // INDEX also begins with I, so this branch must stay ahead of the information one.
    request.kind = RequestKind::kSearch;
    request.phrase = search_text(words);
  } else if (first.front() == 'I') {
    request.kind = RequestKind::kInformation;
  } else {
    request.kind = RequestKind::kNotRecognized;
  }
}

}  // namespace vandrel::report
