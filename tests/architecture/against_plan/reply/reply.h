#pragma once
// An include that runs back up: the reply may not reach the run loop.
#include "base/text.h"
#include "intake/run_loop.h"
