/*
 * Builds the signature text for the caller to store.
 */
#include "setup/run_values.h"

namespace vandrel {

// The title is a string_view, so + needs the string copy.
std::string make_signature_line() {
  return std::string(kProgramTitle) + " - REQDIR directory and information server";
}

}  // namespace vandrel
