#include "lookup/callbook_presence.h"

#include "lookup/multiplex_number.h"

namespace vandrel::lookup {

unsigned announced_multiplex_number(platform::Env& env) {
  return multiplex_number(env.get_env("SAMAPI"));
}

bool callbook_present(platform::Env& env) {
  // DS:SI and ES:DI carry nothing for the presence check.
  auto function = static_cast<uint16_t>(announced_multiplex_number(env) << 8);
  return is_present(env.multiplex(function, {}, {}).ax);
}

}  // namespace vandrel::lookup
