#include "lookup/sender_name_lookup.h"

#include <cstdint>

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

  // DS:SI and ES:DI carry nothing for the presence check.
  if (!is_present(host.multiplex(function, {}, {}).ax)) return;

  auto request = static_cast<uint16_t>(function | 0x01);
  host.multiplex(request, kPreliminaryRequest, std::string(kPreliminaryBufferSize, ' '));

  std::string call = text::to_upper(sender_call);
  std::string reply =
      host.multiplex(request, lookup_request(call), std::string(kReplyBufferSize, ' ')).es_di;
  sender_call = call;

  text::upper_in_place(reply);
  sender_name = text::holds(reply, sender_call) ? name_from_field(reply) : std::string();
}

}  // namespace vandrel::lookup
