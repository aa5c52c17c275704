#include "run/mend_command.h"

#include "platform/error.h"
#include "reply/torn_message.h"
#include "run/error_log.h"
#include "setup/run_values.h"

namespace vandrel {
namespace {

constexpr std::string_view kRunLockFile = "VANDREL.LCK";

}  // namespace

int mend_reply_files(platform::Env& env) {
  Run run{env, {}, {}};
  run.values.record_repair = [&run](std::string_view file, std::string_view what) {
    log_repair(run, file, what);
  };
  try {
    std::unique_ptr<platform::RunLock> lock = env.lock_run(kRunLockFile);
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
