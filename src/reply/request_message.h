#pragma once
// One request as the reader cuts it from the request file: who sent it, what
// was asked and where the answer goes. Rebuilt for every message.

#include <string>

namespace vandrel {

struct RequestMessage {
  std::string SenderCall;   ///< the call sign from the header line
  std::string SenderName;   ///< from the callsign database; may be empty
  std::string Subject;      ///< the subject line, upper-cased, blanks kept
  std::string HomeBbs;      ///< from the oldest routing line; may be empty
  std::string ReturnAddress;  ///< SenderCall, with "@" + HomeBbs when known
};

}  // namespace vandrel
