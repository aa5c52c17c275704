#pragma once
// The sender-name lookups of a run, sent to the callsign database program
// ahead of their need. A round trip to the program costs more than the run
// spends on a whole request, so once the program has answered, the lookups
// of the messages that follow go out in one send while the run answers the
// ones before, and each message takes its answers when it is read. Every
// message still has a lookup of its own, with the three calls and the
// presence rule of `LookupSenderName`; only the moment it is sent moves.
// A lookup made alone (no program has answered yet) sends its presence
// check first and the other two calls only when it finds the program, and
// makes no call at all while the host knows the program absent for now.
//
// Which call signs follow is a guess from the lines the reader holds: a
// body line may look like a header line, and the guess may run short. A
// message whose call sign is not the next one sent ahead sets aside the
// answers before it, so an answer is never taken for another call sign; a
// message with none sent ahead is looked up then.

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel::lookup {

/// The call signs of the header lines that follow the message being read,
/// as far as the reader holds them, handed in order to `each` until it
/// returns false.
using CallsAhead = std::function<void(const std::function<bool(std::string_view call)>& each)>;

/// What the lookups of a run met of the program, for the run to tell at
/// its end. A run without the program meets nothing to tell: most
/// installations have none, by choice.
struct LookupOutcome {
  /// Whether the program answered a lookup of the run.
  bool answered = false;
  /// The lookups after its first answer that found it gone (stopped, hung,
  /// ended).
  size_t unanswered_since = 0;
  /// Whether the host met the program there but silent (it took a call and
  /// gave no answer in time), and the lookups that found no program at all.
  bool silent = false;
  size_t unanswered = 0;

  /// The requests of the run that went without a name because the program
  /// fell silent: those after its first answer, or, for a program silent
  /// from the start (hung before the run), every one.
  size_t requests_without_name() const {
    if (answered) return unanswered_since;
    return silent ? unanswered : 0;
  }
};

class LookupsAhead {
 public:
  /// How many lookups are kept sent ahead at most; more are sent when half
  /// of them have been taken.
  static constexpr size_t kWindow = 64;

  explicit LookupsAhead(platform::MultiplexHost& host)
      : host_(host), host_posts_(host.multiplex_post({})) {}
  LookupsAhead(const LookupsAhead&) = delete;
  LookupsAhead& operator=(const LookupsAhead&) = delete;

  /// `LookupSenderName` for the message being read, whose successors
  /// `ahead` names.
  void look_up(std::string& sender_call, std::string& sender_name, const CallsAhead& ahead);

  /// What the lookups so far met.
  LookupOutcome outcome() const;

 private:
  bool look_up_alone(const std::string& call, std::string& sender_call, std::string& sender_name);
  bool post(std::string_view call);
  void post_ahead(const CallsAhead& ahead, size_t skip);
  bool note(bool present);

  platform::MultiplexHost& host_;
  std::deque<std::string> posted_;  // call signs sent ahead, answers not yet taken
  bool ahead_ = false;              // the program answered: lookups go ahead
  bool host_posts_;                 // the host sends posted calls at once
  LookupOutcome outcome_;
};

}  // namespace vandrel::lookup
