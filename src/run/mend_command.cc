#include "run/mend_command.h"

#include "platform/error.h"
#include "reply/torn_message.h"
#include "run/lock_wait.h"
#include "run/run_record.h"
#include "setup/run_values.h"

namespace vandrel {

int mend_reply_files(platform::Env& env) {
  RunRecord record(env);
  Run run{env, {}, {}, record};
  try {
    // A run that holds the lock beyond the wait (stopped, or hung) makes the
    // mend give up, so that the wrapper hands nothing over and goes on.
    std::unique_ptr<platform::RunLock> lock = take_run_lock(env, run.values.reply_file);
    if (!lock) return kLockWaitOverStatus;
    RunJournal journal(env);
    journal.load();
    run.values.journal = &journal;
    settle_journal(run);
    const std::string& reply_file = run.values.reply_file;
    if (env.file_exists(reply_file)) {
      std::unique_ptr<platform::SharedFile> file = env.open_shared(reply_file);
      mend_before_first_reply(run, reply_file, *file);
      file->close();
    }
  } catch (const Error& e) {
    env.console().write(std::string("vandrel --mend: ") + e.what(), true);
    return 1;
  }
  return 0;
}

}  // namespace vandrel
