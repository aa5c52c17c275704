#pragma once
// What a request asks for, told from its subject: the one rule the run loop
// answers by and vandrel-report counts by. A W word or an empty subject
// asks for the catalogue, or with an area word for that area's listing;
// FIND and INDEX (whole words) search the index files; any other I word
// asks for the information file; everything else is not recognized.

#include <string>
#include <string_view>

namespace vandrel {

enum class RequestKind { kCatalogue, kListing, kSearch, kInformation, kNotRecognized };

/// A subject told: its kind and the words the service answers with.
struct RequestClass {
  RequestKind kind = RequestKind::kNotRecognized;
  /// The area word of a listing; the first search word of a search.
  std::string area_word;
  /// The pattern of a listing (may be empty); the phrase of a search.
  std::string argument;
};

RequestClass classify(std::string_view subject);

}  // namespace vandrel
