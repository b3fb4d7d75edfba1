// The Win32 desktop's translations between the system's records and
// messages and the program's own: kept apart from the window code so the
// tests can check them without a display.
#pragma once

#include <cstdint>

// The program's own headers come first: <windows.h> defines macros of the
// same names as some of their constants (DM_PELSWIDTH, SRCCOPY, ...), with
// the same values; after it, those names are the macros.
#include "platform/backend.h"
#include "raster/surface.h"

#include "platform/win32/windows_api.h"

namespace tw::win32 {

// MouseDown's button code of a button-down message: kLeftButton,
// kRightButton, kMiddleButton, kExtraButton1 and kExtraButton2; 0 for any
// other message.
int16_t ButtonCode(UINT message, WPARAM wparam);

// MouseDown's shift state: 1 shift, 2 control, 4 alt, as the forms run time
// reports them.
int16_t ShiftState(WPARAM wparam, bool alt_down);

// The mode record both ways; the fields the program's record lacks are
// zero in a record made from it, apart from dmSize (the system's size).
DevMode FromDevModeA(const DEVMODEA& dm);
DEVMODEA ToDevModeA(const DevMode& mode);

}  // namespace tw::win32
