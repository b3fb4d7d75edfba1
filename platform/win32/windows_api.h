// The Win32 API as the desktop's files take it: <windows.h> without its
// rarely used parts and without its min and max macros, which would break
// std::min and std::max. It defines macros with the names of some of the
// program's own constants (DM_PELSWIDTH, SRCCOPY, ...), so a file includes
// the program's headers before this one.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
