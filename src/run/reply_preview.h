#pragma once
// The reply preview, `vandrel --try SUBJECT [--from CALL[@BBS]]`: the reply
// that a request with that subject from that sender would get now, byte
// for byte as a run would append it, with the file it would go to. The
// run's own answering step makes it, over a `PreviewEnv`, so that nothing
// is written: no log record, no rotation step, no reply file, no lock.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel {

/// The request a preview is asked for.
struct TryRequest {
  std::string subject;
  std::string sender;    ///< the call sign; empty for the BBS's own
  std::string home_bbs;  ///< empty: a local sender, no routing line
};

/// The request that the command tail after "--try" names: a subject (the
/// rest of the tail, empty for the catalogue) and, after a last
/// " --from ", the sender as CALL or CALL@BBS. Nothing, with the reason in
/// `why`, for a sender that is empty or holds a blank or a control
/// character, or a subject that holds a line end.
std::optional<TryRequest> parse_try_arguments(std::string_view arguments, std::string& why);

/// Previews the reply for the command tail after "--try", handing what
/// goes to standard output to `out`. Returns the exit status: 0 when the
/// reply is shown, 1 when the request would abort the run (the error is
/// named) or the setup file cannot be read, 2 for arguments that name no
/// request.
int try_request(platform::Env& env, std::string_view arguments,
                const std::function<void(std::string_view)>& out);

}  // namespace vandrel
