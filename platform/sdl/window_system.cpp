/*
 * Queries SDL for a window's native handles.
 */
#include "platform/sdl/window_system.h"

namespace tw::sdl {

SDL_SysWMinfo WindowSystemInfo(SDL_Window* window) {
  SDL_SysWMinfo info{};
  // The query below fails unless the version is set.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) info.subsystem = SDL_SYSWM_UNKNOWN;
  return info;
}

}  // namespace tw::sdl
