/*
 * Gives each request kind its names for the reports and breaks a subject down into a `Request` by
 * way of `classify`.
 */
#include "report/request_kind.h"

#include "intake/request_kind.h"

namespace vandrel::report {

std::string_view kind_label(RequestKind kind) {
  switch (kind) {
    case RequestKind::kCatalogue: return "Catalogue";
    case RequestKind::kListing: return "Listing";
    case RequestKind::kSearch: return "Search";
    case RequestKind::kInformation: return "Information";
    case RequestKind::kNotRecognized: break;
  }
  // Outside the switch, so that a value without a case of its own also gets a label.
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
  RequestClass asked = classify(subject);
  request.kind = asked.kind;
  // The caller may pass the same `Request` again: a search told after a listing must not keep the
  // listing's area and pattern.
  request.area.clear();
  request.pattern.clear();
  request.phrase.clear();
  if (asked.kind == RequestKind::kListing) {
    request.area = std::move(asked.area_word);
    request.pattern = std::move(asked.argument);
  } else if (asked.kind == RequestKind::kSearch) {
    request.phrase = std::move(asked.argument);
  }
}

}  // namespace vandrel::report
