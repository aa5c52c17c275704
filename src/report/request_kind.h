#pragma once
// What a logged request asked for, told from its subject by the rule the
// run loop answers by (`classify`, intake/request_kind.h).

#include <array>
#include <string>
#include <string_view>

#include "intake/request_kind.h"

namespace vandrel::report {

using vandrel::RequestKind;

inline constexpr std::array<RequestKind, 5> kAllKinds = {
    RequestKind::kCatalogue, RequestKind::kListing, RequestKind::kSearch,
    RequestKind::kInformation, RequestKind::kNotRecognized};

/// The kind's name in the reports ("Catalogue", "Not recognized").
std::string_view kind_label(RequestKind kind);
/// The kind's key in the JSON report ("catalogue", "not_recognized").
std::string_view kind_key(RequestKind kind);

/// A request told from its subject.
struct Request {
  RequestKind kind = RequestKind::kNotRecognized;
  std::string area;     ///< a listing's area word
  std::string pattern;  ///< a listing's pattern (may be empty)
  std::string phrase;   ///< a search's phrase (may be empty)
};

/// Tells `subject` into `request`.
void tell_request(std::string_view subject, Request& request);

}  // namespace vandrel::report
