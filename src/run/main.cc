// vandrel: answers the REQDIR requests of a packet-radio BBS in one batch run.

#include <new>
#include <optional>

#include "lookup/lookups_ahead.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/standard_streams.h"
#include "run/command_words.h"
#include "run/program.h"
#include "run/root_refusal.h"

int main(int argc, char** argv) {
  // Before anything is opened: a closed stream must not be taken by a file.
  vandrel::platform::open_closed_standard_streams();
  try {
    auto env = vandrel::platform::make_host_env(argc, argv);
    if (std::optional<int> status = vandrel::run_command_word(*env)) return *status;
    if (std::optional<int> status = vandrel::refuse_run_as_root(*env)) return *status;
    vandrel::lookup::LookupsAhead names(*env);
    auto lookup = [&names](std::string& call, std::string& name, const vandrel::CallsAhead& ahead) {
      names.look_up(call, name, ahead);
    };
    return vandrel::run_program(*env, lookup, [&names] { return names.outcome(); });
  } catch (const vandrel::Error& e) {
    vandrel::platform::write_error_report(e.what());
  } catch (const std::bad_alloc&) {
    vandrel::platform::write_error_report("error 7: out of memory");
  }
  return 2;
}
