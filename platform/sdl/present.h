// Putting a frame on an SDL window: the top-left 640 x 480 of the picture,
// red and blue swapped into the window's pixel order. The program and the
// floor loop (bench/floor) present through this same code.
#pragma once

#include "platform/surface.h"

struct SDL_Window;

namespace tw {

// Copies the frame into the window's surface and shows it; false when the
// window has no surface to draw on.
bool PresentFrame(SDL_Window* window, const Surface& frame);

}  // namespace tw
