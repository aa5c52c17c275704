#pragma once
// The presence check of the callsign database program: the first of the
// three multiplex calls of a lookup, made on its own by the configuration
// check to tell the sysop whether replies will name their requesters.

#include <cstdint>

#include "platform/env.h"

namespace vandrel::lookup {

/// Whether AX after the presence check shows a program: 01h in AL and its
/// own number in AH (AX = 0001h is what an unclaimed number may give back).
inline bool is_present(uint16_t ax) { return (ax & 0xFF) == 0x01 && (ax >> 8) != 0; }

/// The multiplex number SAMAPI announces now.
unsigned announced_multiplex_number(platform::MultiplexHost& host);

/// Whether a callsign database program answers the presence check under
/// the number SAMAPI announces.
bool callbook_present(platform::MultiplexHost& host);

}  // namespace vandrel::lookup
