#pragma once
// The DOS directory search on a Linux folder (the host hooks of
// platform/dos_search.h): one pass over the folder, looking closer (a stat)
// only at matching names whose entry type leaves open whether they are
// regular files; a plain name is first tried as spelled with one stat.

#include "platform/dos_search.h"
