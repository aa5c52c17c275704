// The Windows half reaching the Linux one.
#include "platform/win32/files.h"
#include "platform/linux/files.h"
