#pragma once
// The local clock of the host.

#include "platform/env.h"

namespace vandrel::platform {

/// The local date and time now, to the nearest second.
ClockReading read_local_clock();

}  // namespace vandrel::platform
