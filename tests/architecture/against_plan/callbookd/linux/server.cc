// The Linux half reaching the Windows one.
#include "callbookd/drop_log.h"
#include "platform/win32/windows_api.h"
