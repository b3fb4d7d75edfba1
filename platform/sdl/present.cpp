#include "platform/sdl/present.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/row_ops.h"

namespace tw {

bool PresentFrame(SDL_Window* window, const Surface& frame) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s == nullptr) return false;
  const int w = std::min({640, frame.Width(), s->w});
  const int h = std::min({480, frame.Height(), s->h});
  if (w <= 0 || h <= 0) return false;
  if (s->format->format == SDL_PIXELFORMAT_XRGB8888 ||
      s->format->format == SDL_PIXELFORMAT_ARGB8888) {
    // The usual case: swap red and blue on the way.
    for (int y = 0; y < h; ++y)
      rows::SwapRedBlue(
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch),
          frame.Row(y), w, 0xFF000000u);
  } else {
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_XBGR8888, frame.Row(0), frame.Pitch() * 4,
                      s->format->format, s->pixels, s->pitch);
  }
  SDL_UpdateWindowSurface(window);
  return true;
}

}  // namespace tw
