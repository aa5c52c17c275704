#include "lookup/callbook_presence.h"

#include "lookup/multiplex_number.h"
#include "platform/multiplex_call.h"

namespace vandrel::lookup {

unsigned announced_multiplex_number(platform::MultiplexHost& host) {
  return multiplex_number(host.get_env("SAMAPI"));
}

bool callbook_present(platform::MultiplexHost& host) {
  // DS:SI and ES:DI carry nothing for the presence check.
  auto function = static_cast<uint16_t>(announced_multiplex_number(host) << 8);
  return is_present(platform::multiplex_call(host, function, {}, {}).ax);
}

}  // namespace vandrel::lookup
