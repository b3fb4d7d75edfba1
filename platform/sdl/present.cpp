#include "platform/sdl/present.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/present_rows.h"

namespace tw::sdl {

bool PresentFrame(SDL_Window* window, const Surface& frame, PresentGeometry* placed) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s == nullptr) return false;
  const PresentGeometry g = FitFrame(s->w, s->h, std::min(kShownWidth, frame.Width()),
                                     std::min(kShownHeight, frame.Height()));
  if (placed != nullptr) *placed = g;
  const bool xrgb = s->format->format == SDL_PIXELFORMAT_XRGB8888 ||
                    s->format->format == SDL_PIXELFORMAT_ARGB8888;
  const bool xbgr = s->format->format == SDL_PIXELFORMAT_XBGR8888 ||
                    s->format->format == SDL_PIXELFORMAT_ABGR8888;
  if (xrgb || xbgr) {
    // The frame in the window's order, scaled and centred where the window
    // is larger, black around it; at 1:1 it is the vector swap row by row.
    WriteWindowImage(frame, g, s->pixels, static_cast<size_t>(s->pitch),
                     xrgb ? PixelOrder::kXRGB : PixelOrder::kXBGR, 0xFF000000u);
  } else {
    // Any other pixel format: the frame at its place, converted by SDL.
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    const int w = std::min(g.frame_w, s->w), h = std::min(g.frame_h, s->h);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(frame.Row(0)), w, h, 32, frame.Pitch() * 4, SDL_PIXELFORMAT_XBGR8888);
    if (src == nullptr) return false;
    SDL_Rect to{g.x0, g.y0, w * g.scale, h * g.scale};
    if (g.scale == 1)
      SDL_BlitSurface(src, nullptr, s, &to);
    else
      SDL_BlitScaled(src, nullptr, s, &to);
    SDL_FreeSurface(src);
  }
  SDL_UpdateWindowSurface(window);
  return true;
}

}  // namespace tw::sdl
