#pragma once
// The requester's name from the callsign database program, for the greeting
// and the apology of the replies. The program is reached by three multiplex
// calls under the number that SAMAPI announces: a presence check, a
// preliminary request and the lookup itself. Nothing is kept between calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel::lookup {

/// Looks the sender up in the callsign database program. `sender_call` may be rewritten in upper case
/// (only after a successful presence check); `sender_name` is set to the cleaned name or empty, and
/// left unchanged when the program is absent. Returns whether the program was present.
bool LookupSenderName(platform::MultiplexHost& host, std::string& sender_call,
                      std::string& sender_name);

/// AX of the presence check under multiplex number `mux`.
inline uint16_t presence_check_ax(unsigned mux) { return static_cast<uint16_t>(mux << 8); }

/// The three calls of the lookup of `call` (upper-cased), under the number
/// SAMAPI announces now: the presence check, the preliminary request and
/// the lookup, in that order.
std::vector<platform::MultiplexCall> lookup_calls(platform::MultiplexHost& host, std::string_view call);
/// The same under multiplex number `mux`, for many lookups made at once.
std::vector<platform::MultiplexCall> lookup_calls(unsigned mux, std::string_view call);

/// Takes the answers to the calls of `lookup_calls(host, call)`. When the
/// first shows the program present, `sender_call` becomes `call` and
/// `sender_name` the name the lookup's buffer holds (empty when the buffer
/// does not name `call`), and the result is true; otherwise nothing
/// changes. `answers` may hold the first answer alone.
bool take_lookup_answers(std::vector<platform::MultiplexAnswer>& answers, const std::string& call,
                         std::string& sender_call, std::string& sender_name);

}  // namespace vandrel::lookup
