/*
 * Compares the current folder's owner with the superuser's own name and turns a mismatch into an
 * exit status.
 */
#include "run/root_refusal.h"

#include <string>

namespace vandrel {

std::optional<int> refuse_run_as_root(platform::Env& env) {
  if (!env.runs_as_superuser()) return std::nullopt;
  std::string owner = env.owner_name("");
  // With no owner name to compare, or root owning the folder, the run goes on.
  if (owner.empty() || owner == env.user_name()) return std::nullopt;
  std::string tail = env.command_tail();
  platform::write_error_report("this installation belongs to " + owner +
                               "; run as root, Vandrel would leave files that " + owner +
                               " cannot write. Run it as its owner: runuser -u " + owner +
                               " -- vandrel" + (tail.empty() ? "" : " " + tail));
  return kRefusedAsRoot;
}

}  // namespace vandrel
