#include "platform/env.h"
#include "platform/error.h"

namespace vandrel::platform {

// Doubles that hold files in memory have no rename of their own.
void Env::replace_file(std::string_view from, std::string_view /*to*/) {
  throw Error(kPathFileAccessError, from);
}

}  // namespace vandrel::platform
