/*
 * Puts a file's content under a second name in the target's own folder and gives it the target's
 * name only once it is written, synced and closed.
 */
#include "report/replaced_file.h"

#include "platform/error.h"
#include "report/folder_env.h"

namespace vandrel::report {

std::string beside_name(std::string_view path) {
  std::string folder = folder_of(path);
  return folder + "." + std::string(path.substr(folder.size())) + ".new";
}

void write_replacing(platform::Env& env, std::string_view path, std::string_view content) {
  const std::string beside = beside_name(path);
  try {
    auto file = env.open_create(beside);
    file->write(content);
    file->sync();
    file->close();
    env.replace_file(beside, path);
  } catch (const Error&) {
    // A failed removal is swallowed so that the `throw` below still passes on the first error.
    try {
      env.remove_file(beside);
    } catch (const Error&) {
    }
    throw;
  }
}

}  // namespace vandrel::report
