/*
 * Builds one request message as lines handed to crlf; the routing line and the blank line after it
 * appear only when home is not empty.
 */
#include "support/requests.h"

#include "support/installation.h"

namespace vandrel::testing {

std::string request(std::string_view call, std::string_view subject, std::string_view home) {
  std::string header = "SP REQDIR < " + std::string(call) + " $12345_Q5ZZZ";
  if (home.empty()) return crlf({header, subject, "Please answer.", "/EX"});
  std::string routing = "R:261223/1015Z @:" + std::string(home);
  return crlf({header, subject, routing, "", "Please answer.", "/EX"});
}

}  // namespace vandrel::testing
