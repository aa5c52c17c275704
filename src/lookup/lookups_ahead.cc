#include "lookup/lookups_ahead.h"

#include <vector>

#include "base/text.h"
#include "lookup/callbook_presence.h"
#include "lookup/multiplex_number.h"
#include "lookup/sender_name_lookup.h"
#include "platform/multiplex_call.h"

namespace vandrel::lookup {
namespace {

constexpr size_t kCallsPerLookup = 3;

}  // namespace

void LookupsAhead::look_up(std::string& sender_call, std::string& sender_name,
                           const CallsAhead& ahead) {
  std::string call = text::to_upper(sender_call);
  // Lookups sent for lines that were no message's header, or for messages
  // that the reader passed over, answer nobody.
  while (!posted_.empty() && posted_.front() != call) {
    host_.multiplex_take(kCallsPerLookup);
    posted_.pop_front();
  }
  if (posted_.empty() && !(ahead_ && post(call))) {
    // Without the program, or before it has answered, a lookup is made
    // alone: an installation without the program pays nothing for the
    // lookups ahead.
    ahead_ = note(look_up_alone(call, sender_call, sender_name)) && host_posts_;
    return;
  }
  // More are sent before this message's answers are waited for, so that
  // the program works on them meanwhile.
  if (ahead_ && posted_.size() <= kWindow / 2) post_ahead(ahead, posted_.size() - 1);
  std::vector<platform::MultiplexAnswer> answers = host_.multiplex_take(kCallsPerLookup);
  posted_.pop_front();
  // A program that no longer answers (stopped, gone) is asked one message
  // at a time again.
  ahead_ = note(take_lookup_answers(answers, call, sender_call, sender_name));
}

// The calls of `LookupSenderName` in turn: the presence check alone, which
// carries no buffers, and the preliminary request and the lookup only once
// it has found the program. A run without the program, as most
// installations are, makes one small call a message; the first lookup that
// finds it costs one round trip more.
bool LookupsAhead::look_up_alone(const std::string& call, std::string& sender_call, std::string& sender_name) {
  unsigned mux = multiplex_number(host_.get_env("SAMAPI"));
  // A host that knows the program absent for now answers no call of it.
  if (host_.multiplex_absent(mux)) return false;
  platform::MultiplexAnswer presence = platform::multiplex_call(host_, presence_check_ax(mux), {}, {});
  if (!is_present(presence.ax)) return false;
  std::vector<platform::MultiplexAnswer> answers;
  answers.push_back(std::move(presence));
  std::vector<platform::MultiplexCall> calls = lookup_calls(mux, call);
  calls.erase(calls.begin());
  host_.multiplex_post(std::move(calls));
  for (platform::MultiplexAnswer& answer : host_.multiplex_take(2)) answers.push_back(std::move(answer));
  return take_lookup_answers(answers, call, sender_call, sender_name);
}

// Counts a lookup that found no program, and one that found it gone after
// it had answered.
bool LookupsAhead::note(bool present) {
  if (present) {
    outcome_.answered = true;
    return true;
  }
  ++outcome_.unanswered;
  if (outcome_.answered) ++outcome_.unanswered_since;
  return false;
}

LookupOutcome LookupsAhead::outcome() const {
  LookupOutcome outcome = outcome_;
  outcome.silent = host_.multiplex_silent();
  return outcome;
}

bool LookupsAhead::post(std::string_view call) {
  // A host that makes its calls only as they are taken gains nothing.
  if (!host_posts_) return false;
  host_.multiplex_post(lookup_calls(host_, call));
  posted_.emplace_back(call);
  return true;
}

// The call signs `ahead` names after the `skip` already sent, up to the
// window, in one send.
void LookupsAhead::post_ahead(const CallsAhead& ahead, size_t skip) {
  std::vector<platform::MultiplexCall> calls;
  size_t seen = 0;
  unsigned mux = multiplex_number(host_.get_env("SAMAPI"));  // once for all of them
  ahead([&](std::string_view next) {
    if (seen++ < skip) return true;
    std::string call = text::to_upper(next);
    for (platform::MultiplexCall& c : lookup_calls(mux, call)) calls.push_back(std::move(c));
    posted_.push_back(std::move(call));
    return posted_.size() < kWindow;
  });
  if (!calls.empty()) host_.multiplex_post(std::move(calls));
}

}  // namespace vandrel::lookup
