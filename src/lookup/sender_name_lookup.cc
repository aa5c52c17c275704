#include "lookup/sender_name_lookup.h"

#include <cstdint>
#include <vector>

#include "lookup/callbook_presence.h"
#include "lookup/lookup_records.h"
#include "lookup/multiplex_number.h"
#include "base/text.h"

namespace vandrel::lookup {
void LookupSenderName(platform::MultiplexHost& host, std::string& sender_call,
                      std::string& sender_name) {
  // SAMAPI is read afresh for every message, so the sysop may move the
  // program to another number between runs without anything kept.
  auto function = static_cast<uint16_t>(multiplex_number(host.get_env("SAMAPI")) << 8);
  auto request = static_cast<uint16_t>(function | 0x01);
  std::string call = text::to_upper(sender_call);

  // The preliminary request and the lookup count only after a presence
  // check that finds the program; DS:SI and ES:DI carry nothing for the
  // check itself.
  std::vector<platform::MultiplexAnswer> answers = host.multiplex_gated(
      {function, {}, {}},
      {{request, std::string(kPreliminaryRequest), std::string(kPreliminaryBufferSize, ' ')},
       {request, lookup_request(call), std::string(kReplyBufferSize, ' ')}},
      [](const platform::MultiplexAnswer& presence) { return is_present(presence.ax); });
  if (answers.size() < 3) return;
  std::string& reply = answers[2].es_di;
  sender_call = call;

  text::upper_in_place(reply);
  sender_name = text::holds(reply, sender_call) ? name_from_field(reply) : std::string();
}

}  // namespace vandrel::lookup
