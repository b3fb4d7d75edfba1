// What SDL says of a window on the window system beneath it: the X11
// display and window, or the Wayland display, that the X11 and Wayland
// pieces of the SDL desktop work on directly.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace tw::sdl {

// SDL's description of `window`. Its subsystem is SDL_SYSWM_UNKNOWN where
// SDL cannot describe the window, so a caller asks for the one subsystem it
// works on and reads that member of `info` alone.
SDL_SysWMinfo WindowSystemInfo(SDL_Window* window);

}  // namespace tw::sdl
