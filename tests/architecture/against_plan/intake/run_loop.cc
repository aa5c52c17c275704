// A per-OS header of the platform outside it.
#include "platform/linux/posix_files.h"
#include "platform/env.h"
