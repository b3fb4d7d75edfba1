#include "platform/sdl/sdl_modes.h"

#include <SDL2/SDL.h>

namespace tw::sdl {
namespace {

DevMode ToDevMode(const SDL_DisplayMode& m) {
  DevMode d;
  d.dmSize = sizeof(DevMode);
  d.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  d.dmBitsPerPel = SDL_BYTESPERPIXEL(m.format) * 8u;
  d.dmPelsWidth = static_cast<uint32_t>(m.w);
  d.dmPelsHeight = static_cast<uint32_t>(m.h);
  d.dmDisplayFrequency = static_cast<uint32_t>(m.refresh_rate);
  return d;
}

bool SameSize(const SDL_DisplayMode& m, ModeSize size) {
  return m.w >= 0 && m.h >= 0 && static_cast<uint32_t>(m.w) == size.width &&
         static_cast<uint32_t>(m.h) == size.height;
}

bool FullScreen(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

}  // namespace

int SdlModes::DisplayIndex() const {
  const int i = SDL_GetWindowDisplayIndex(window_);
  return i < 0 ? 0 : i;
}

int SdlModes::Enumerate(uint32_t mode_number, DevMode* mode) {
  SDL_DisplayMode m;
  const int display = DisplayIndex();
  if (mode_number == ENUM_CURRENT_SETTINGS) {
    if (SDL_GetCurrentDisplayMode(display, &m) != 0) return 0;
  } else {
    const int count = SDL_GetNumDisplayModes(display);
    if (count < 0 || mode_number >= static_cast<uint32_t>(count)) return 0;
    if (SDL_GetDisplayMode(display, static_cast<int>(mode_number), &m) != 0) return 0;
  }
  *mode = ToDevMode(m);
  return 1;
}

std::optional<ModeSize> SdlModes::CurrentSize() {
  const int display = DisplayIndex();
  SDL_DisplayMode m;
  if (SDL_GetCurrentDisplayMode(display, &m) != 0 && SDL_GetDesktopDisplayMode(display, &m) != 0)
    return std::nullopt;
  return ModeSize{static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h)};
}

bool SdlModes::IsDesktopSize(ModeSize size) {
  SDL_DisplayMode desktop;
  return SDL_GetDesktopDisplayMode(DisplayIndex(), &desktop) == 0 && SameSize(desktop, size);
}

int32_t SdlModes::Switch(ModeSize size) {
  const int display = DisplayIndex();
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) return DISP_CHANGE_FAILED;
  // Only a mode the display lists, of exactly this size; the platform picks
  // depth and refresh.
  SDL_DisplayMode chosen{};
  bool found = false;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count && !found; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) == 0 && SameSize(m, size)) {
      chosen = m;
      found = true;
    }
  }
  if (!found) return DISP_CHANGE_BADMODE;

  // A window of the mode's size, centred on it, starts at the display's
  // top-left corner. Move it there while it is still an ordinary window:
  // once it is full screen SDL no longer moves it, and without a window
  // manager nothing else does.
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(display, &bounds) != 0) bounds = SDL_Rect{0, 0, 0, 0};
  if (!FullScreen(window_)) SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  if (SDL_SetWindowDisplayMode(window_, &chosen) != 0) return DISP_CHANGE_FAILED;
  // Told first: should the process die during the switch, the guardian
  // finds the screen at the program's mode or still at the desktop's.
  guardian_->Switched(desktop.w, desktop.h, chosen.w, chosen.h);
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) return DISP_CHANGE_FAILED;
  return DISP_CHANGE_SUCCESSFUL;
}

void SdlModes::Restore() {
  // Leaving full screen alone does not restore the mode on every server,
  // setting the window's mode to the desktop's does.
  if (FullScreen(window_)) {
    const int display = DisplayIndex();
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(display, &desktop) == 0)
      SDL_SetWindowDisplayMode(window_, &desktop);
    SDL_SetWindowFullscreen(window_, 0);
    if (centred_)
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  }
  guardian_->Restored();
}

void SdlModes::Cover() {
  if (FullScreen(window_)) return;
  // Placed and sized over the display first: without a window manager the
  // full-screen request alone leaves the window as it is.
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(DisplayIndex(), &bounds) == 0) {
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
  }
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace tw::sdl
