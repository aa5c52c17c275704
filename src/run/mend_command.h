#pragma once
// `vandrel --mend`: the mend that a run makes before its first reply to a
// file (see reply/torn_message.h), made alone, for a wrapper that hands the
// reply file to the BBS: the journal's latest reply is settled (a torn one
// of this program's cut back) and the end of REQDIR.OUT mended, under the
// run lock, so that the BBS gets only whole messages.

#include "platform/env.h"

namespace vandrel {

/// Mends and returns the exit status: 0; 1 with a line on the console when
/// the mend failed; kLockWaitOverStatus (75) with nothing mended when
/// another run held the run lock for all of VANDREL_LOCK_WAIT.
int mend_reply_files(platform::Env& env);

}  // namespace vandrel
