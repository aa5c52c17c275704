#pragma once
// What a service decided about the request it answered: the outcome the
// activity log shows for it and the trailer file that closes its reply.

#include <string_view>

#include "reply/reply.h"

namespace vandrel {

struct Outcome {
  /// As the activity log shows it ("OK", "None found ", ...).
  std::string_view status;
  TrailerSelector trailer = TrailerSelector::Normal;
};

}  // namespace vandrel
