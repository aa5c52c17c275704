#pragma once
// The information request: the sysop's information file VANDREL.REP from
// the home folder, sent whole, or a notice that it is missing.

#include "reply/reply.h"
#include "services/outcome.h"

namespace vandrel {

/// Writes the information reply's subject line and body into `reply`.
Outcome SendInformation(Reply& reply);

}  // namespace vandrel
