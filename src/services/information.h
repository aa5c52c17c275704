#pragma once
// The information request: the sysop's information file VANDREL.REP from
// the home folder, sent whole, or a notice that it is missing.

#include "reply/reply.h"

namespace vandrel {

/// Writes the information reply's subject line and body into `reply` and
/// sets the outcome in `run.values.request_status`.
void SendInformation(Reply& reply);

}  // namespace vandrel
