#include "lookup/sender_name_lookup.h"

#include <cstdint>

#include "base/text.h"
#include "lookup/callbook_presence.h"
#include "lookup/lookup_records.h"
#include "lookup/multiplex_number.h"
#include "platform/multiplex_call.h"

namespace vandrel::lookup {

std::vector<platform::MultiplexCall> lookup_calls(platform::MultiplexHost& host, std::string_view call) {
  // SAMAPI is read afresh for every message, so the sysop may move the
  // program to another number between runs without anything kept.
  return lookup_calls(multiplex_number(host.get_env("SAMAPI")), call);
}

std::vector<platform::MultiplexCall> lookup_calls(unsigned mux, std::string_view call) {
  uint16_t function = presence_check_ax(mux);
  auto request = static_cast<uint16_t>(function | 0x01);
  // DS:SI and ES:DI carry nothing for the presence check.
  return {{function, {}, {}},
          {request, std::string(kPreliminaryRequest), std::string(kPreliminaryBufferSize, ' ')},
          {request, lookup_request(call), std::string(kReplyBufferSize, ' ')}};
}

bool take_lookup_answers(std::vector<platform::MultiplexAnswer>& answers, const std::string& call,
                         std::string& sender_call, std::string& sender_name) {
  // The preliminary request and the lookup count only after a presence
  // check that finds the program.
  if (answers.size() < 3 || !is_present(answers[0].ax)) return false;
  std::string& reply = answers[2].es_di;
  sender_call = call;
  text::upper_in_place(reply);
  sender_name = text::holds(reply, sender_call) ? name_from_field(reply) : std::string();
  return true;
}

bool LookupSenderName(platform::MultiplexHost& host, std::string& sender_call,
                      std::string& sender_name) {
  std::string call = text::to_upper(sender_call);
  std::vector<platform::MultiplexCall> calls = lookup_calls(host, call);
  // The later two calls only when the presence check finds the program.
  platform::MultiplexCall check = std::move(calls[0]);
  calls.erase(calls.begin());
  std::vector<platform::MultiplexAnswer> answers = platform::multiplex_gated(
      host, check, calls, [](const platform::MultiplexAnswer& presence) { return is_present(presence.ax); });
  return take_lookup_answers(answers, call, sender_call, sender_name);
}

}  // namespace vandrel::lookup
