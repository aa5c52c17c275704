// An OS header outside the per-OS folders of an OS floor.
#include <sys/stat.h>
