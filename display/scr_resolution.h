// ScrResolution: switching the screen to a width and height in pixels.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace tw {

// The desktop mode to return to at exit, recorded by SaveResolution before
// the program's own switch.
extern int32_t SavedWidth;
extern int32_t SavedHeight;

// The mode record that SetResolution fills by enumeration and hands to the
// change. Never cleared: each call starts from what the previous one left.
extern DevMode DisplayMode;

// Enumerates every mode of the display into DisplayMode (the last one listed
// stays), then asks for width x height alone, each rounded to the nearest
// integer, halves to even, as a full-screen program's mode (CDS_FULLSCREEN),
// which the system drops when the process ends. Colour depth and refresh are
// left to the platform; the outcome is not looked at.
void SetResolution(Backend& backend, const float& width, const float& height);

// Reads the mode the display is in now into SavedWidth and SavedHeight, so
// that the exit can put it back. Leaves them as they were when the platform
// cannot tell.
void SaveResolution(Backend& backend);

}  // namespace tw
