// Putting a frame on an SDL window: the top-left 640 x 480 of the picture,
// red and blue swapped into the window's pixel order, scaled by the largest
// whole factor that fits the window and centred on black when the window is
// larger. The program and the floor loop (bench/floor) present through this
// same code.
#pragma once

#include "platform/present_geometry.h"
#include "raster/surface.h"

struct SDL_Window;

namespace tw::sdl {

// Copies the frame into the window's surface and shows it; false when the
// window has no surface to draw on. `placed`, if given, receives where the
// frame went.
bool PresentFrame(SDL_Window* window, const Surface& frame, PresentGeometry* placed = nullptr);

}  // namespace tw::sdl
