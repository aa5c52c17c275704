#pragma once
// The requester's name from the callsign database program, for the greeting
// and the apology of the replies. The program is reached by three multiplex
// calls under the number that SAMAPI announces: a presence check, a
// preliminary request and the lookup itself. Nothing is kept between calls.

#include <string>

#include "platform/env.h"

namespace vandrel::lookup {

/// Looks the sender up in the callsign database program. `sender_call` may be rewritten in upper case
/// (only after a successful presence check); `sender_name` is set to the cleaned name or empty, and
/// left unchanged when the program is absent.
void LookupSenderName(platform::MultiplexHost& host, std::string& sender_call,
                      std::string& sender_name);

}  // namespace vandrel::lookup
