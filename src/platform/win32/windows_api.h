#pragma once
// The Windows API headers as the platform folder includes them: without the
// rarely used parts and without the min and max macros that would break the
// standard library.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
