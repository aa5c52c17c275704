// A common file of an OS floor reaching a per-OS header.
#include "callbookd/linux/os_error.h"
