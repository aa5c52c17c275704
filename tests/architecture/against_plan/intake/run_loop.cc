// A per-OS header of the platform outside it.
#include "platform/linux/files.h"
#include "platform/env.h"
